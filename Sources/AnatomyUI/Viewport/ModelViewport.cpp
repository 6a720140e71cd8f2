/*
 * Builds the model's viewport and wires it both ways. An AnatomyViewportView description carries
 * callbacks that send clicks, double clicks, hovering and keys to the AppModel through a QPointer,
 * so input that arrives after the model is gone is dropped. make() then turns that description
 * into an AnatomyMetalView. For the model, a ViewportHandle of guarded lambdas wraps the view: a
 * HandleOwner child of the view holds it strongly, and the viewReady connection holds it only
 * weakly. The model gets the handle when the view reports it is ready, and the releasingRenderer
 * connection lets the view free its renderer objects first.
 */
#include "AnatomyUI/Viewport/ModelViewport.h"

#include "AnatomyUI/Model/AppModel.h"
#include "AnatomyUI/Model/ViewportHandle.h"
#include "AnatomyUI/Viewport/AnatomyMetalView.h"
#include "AnatomyUI/Viewport/AnatomyViewportView.h"

#include <QObject>
#include <QPointer>

#include <memory>

namespace morvena::ModelViewport {

namespace {

// Keeps the handle alive exactly as long as the view it describes.
class HandleOwner : public QObject {
public:
    // Parenting to the view makes Qt delete this object, and with it this shared_ptr reference,
    // when the view is destroyed.
    HandleOwner(std::shared_ptr<ViewportHandle> handle, QObject* view)
        : QObject(view)
        , handle_(std::move(handle))
    {
    }

private:
    std::shared_ptr<ViewportHandle> handle_;
};

std::shared_ptr<ViewportHandle> makeHandle(
    AnatomyMetalView& view, std::weak_ptr<const AnatomyRenderer> renderer)
{
    // Every accessor checks this guard, which turns null once the view is destroyed, so a handle
    // that outlives the view returns neutral values: size zero, scale 1.0, and no redraw or
    // context switch.
    QPointer<AnatomyMetalView> guarded(&view);
    auto handle = std::make_shared<ViewportHandle>();
    handle->requestRedraw = [guarded] {
        if (guarded)
            guarded->requestRedraw();
    };
    handle->drawableSize = [guarded] { return guarded ? guarded->drawableSize() : float2 {0, 0}; };
    handle->boundsSize = [guarded] {
        // The widget's width and height in Qt's logical units; drawableSize comes from the view
        // itself and backingScale gives the device pixel ratio between them.
        return guarded ? float2 {static_cast<float>(guarded->width()), static_cast<float>(guarded->height())}
                       : float2 {0, 0};
    };
    handle->backingScale = [guarded] { return guarded ? guarded->devicePixelRatioF() : 1.0; };
    handle->makeCurrent = [guarded] {
        if (guarded)
            guarded->makeCurrent();
    };
    // Held weakly, so the handle never keeps the renderer alive on its own.
    handle->renderer = std::move(renderer);
    return handle;
}

} // namespace

AnatomyMetalView* make(AppModel& model, QWidget* parent)
{
    // Without a renderer no view is made, and callers must handle the nullptr.
    if (!model.renderer())
        return nullptr;
    // Every callback below checks this guard, so input that comes after the model is gone does
    // nothing.
    QPointer<AppModel> guarded(&model);
    AnatomyViewportView viewport;
    viewport.renderer = model.renderer();
    viewport.onSelect = [guarded](float2 point, PointerModifier modifier) {
        if (guarded)
            guarded->handleSelect(point, modifier);
    };
    viewport.onDoubleClick = [guarded](float2 point) {
        if (guarded)
            guarded->handleDoubleClick(point);
    };
    viewport.onHover = [guarded](std::optional<float2> point) {
        if (guarded)
            guarded->handleHover(point);
    };
    // The camera's own moves need nothing from the model.
    viewport.onCameraChanged = [] {};
    viewport.onKey = [guarded](std::string_view key, KeyModifiers modifiers) {
        // Without a model every key is reported as not handled.
        return guarded && guarded->handleKey(key, modifiers);
    };
    auto* view = viewport.make(parent);
    auto handle = makeHandle(*view, model.renderer());
    // Only this weak reference goes into the slot, so the HandleOwner stays the handle's single
    // strong owner.
    std::weak_ptr<ViewportHandle> weakHandle = handle;
    new HandleOwner(std::move(handle), view); // owned by the view
    // Using the view as the context object disconnects this slot when the view is destroyed.
    QObject::connect(view, &AnatomyMetalView::viewReady, view, [guarded, weakHandle] {
        if (auto handle = weakHandle.lock(); handle && guarded)
            guarded->viewportReady(handle);
    });
    // The view may stay a while after the model has let go of its renderer.
    QObject::connect(&model, &AppModel::releasingRenderer, view, [view] { view->releaseRendererObjects(); });
    return view;
}

} // namespace morvena::ModelViewport
