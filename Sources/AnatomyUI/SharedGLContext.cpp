/*
 * Sets up the application's default OpenGL format and share group, and keeps an offscreen context
 * and surface where renderers are built and destroyed. ContextSwitch makes a context current for
 * one scope and then restores the one that was current before. makeRenderer, each renderer's
 * deleter and image exports rely on it, so a view's current context survives those calls. Exports
 * first try a fresh context of their own, fall back to whichever context is current when none can
 * be made, and afterwards hand freed heap pages back to the system.
 */
#include "AnatomyUI/SharedGLContext.h"

#include "AnatomyRender/AnatomyRenderer.h"
#include "AnatomyRender/RendererError.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSurfaceFormat>

#include <cstdint>

#include <malloc.h>

namespace morvena {

namespace {

// The address of Qt's current context, given to renderers as their context key so that per-context
// objects are told apart by the context they were made in.
std::uintptr_t currentQtContext()
{
    return reinterpret_cast<std::uintptr_t>(QOpenGLContext::currentContext());
}

// Makes a context current for a while and then the one that was current before.
class ContextSwitch {
public:
    // Members initialise in declaration order, so the previous context and its surface are read
    // before makeCurrent changes them.
    ContextSwitch(QOpenGLContext& context, QSurface& surface)
        : previous_(QOpenGLContext::currentContext())
        , previousSurface_(previous_ ? previous_->surface() : nullptr)
        , madeCurrent_(context.makeCurrent(&surface))
    {
    }
    bool madeCurrent() const { return madeCurrent_; }
    ~ContextSwitch()
    {
        // previous_ is a QPointer: if that context was destroyed while switched, it reads null and
        // nothing is restored.
        if (previous_ && previousSurface_)
            previous_->makeCurrent(previousSurface_);
    }
    ContextSwitch(const ContextSwitch&) = delete;
    ContextSwitch& operator=(const ContextSwitch&) = delete;

private:
    QPointer<QOpenGLContext> previous_;
    QSurface* previousSurface_;
    bool madeCurrent_;
};

} // namespace

void SharedGLContext::prepareApplication()
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setVersion(4, 5);
    format.setProfile(QSurfaceFormat::CoreProfile);
    format.setDepthBufferSize(0);
    format.setStencilBufferSize(0);
    format.setSamples(0);
    QSurfaceFormat::setDefaultFormat(format);
}

SharedGLContext::SharedGLContext()
{
    surface_.setFormat(QSurfaceFormat::defaultFormat());
    surface_.create();
    context_.setFormat(QSurfaceFormat::defaultFormat());
    // Sharing with the global share context set up by AA_ShareOpenGLContexts lets every view's
    // context use the buffers, textures and programs made here.
    context_.setShareContext(QOpenGLContext::globalShareContext());
    if (!surface_.isValid() || !context_.create())
        throw RendererError::noDevice();
    // The context may come back with a lower version than asked; for example, 3.3 compares below
    // (4, 5) and counts as no device.
    auto version = context_.format().version();
    if (version < qMakePair(4, 5))
        throw RendererError::noDevice();
}

SharedGLContext::~SharedGLContext()
{
    // Releases only if this context is the current one, leaving any other current context
    // untouched.
    if (QOpenGLContext::currentContext() == &context_)
        context_.doneCurrent();
}

void SharedGLContext::makeCurrent()
{
    if (!context_.makeCurrent(&surface_))
        throw RendererError::noDevice();
}

std::shared_ptr<AnatomyRenderer> SharedGLContext::makeRenderer(
    std::shared_ptr<const MeshPack> pack, std::shared_ptr<AnatomyScene> scene)
{
    ContextSwitch current(context_, surface_);
    if (!current.madeCurrent())
        throw RendererError::noDevice();
    auto made = std::make_unique<AnatomyRenderer>(std::move(pack), std::move(scene));
    made->setContextKey(currentQtContext);
    // The deleter captures this, so the SharedGLContext must outlive every renderer it made.
    auto deleter = [this](AnatomyRenderer* renderer) {
        ContextSwitch during(context_, surface_);
        delete renderer;
    };
    return std::shared_ptr<AnatomyRenderer>(made.release(), deleter);
}

std::optional<RenderedImage> SharedGLContext::renderImage(AnatomyRenderer& renderer, int width, int height)
{
    auto image = renderInOwnContext(renderer, width, height);
    // The frame's memory went in many small blocks, whose pages glibc keeps in its heaps
    // until told: the export's would stay resident.
    malloc_trim(0);
    return image;
}

std::optional<RenderedImage> SharedGLContext::renderInOwnContext(
    AnatomyRenderer& renderer, int width, int height)
{
    std::optional<SharedGLContext> own;
    try {
        own.emplace();
    } catch (const RendererError&) {
        // No context of its own could be made: the image is drawn in whatever context is current.
        return renderer.renderImage(width, height);
    }
    // Declared after own, so it is destroyed first and restores the previous context before own's
    // context is destroyed.
    ContextSwitch during(own->context_, own->surface_);
    if (!during.madeCurrent())
        return std::nullopt;
    auto image = renderer.renderImage(width, height);
    // The objects made in the throwaway context are released while it is still current; its
    // destruction on return frees what the frame needed.
    renderer.releaseContextObjects();
    return image;
}

} // namespace morvena
