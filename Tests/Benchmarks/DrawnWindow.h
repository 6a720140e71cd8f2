#pragma once

#include "AnatomyRender/AnatomyRenderer.h"
#include "AnatomyUI/Model/AppModel.h"
#include "AnatomyUI/Viewport/AnatomyMetalView.h"
#include "AnatomyUI/Viewport/ViewportContainer.h"
#include "AnatomyUI/Window/ContentView.h"
#include "MorvenaApp/MorvenaWindow.h"
#include "WaitUntil.h"

#include <QApplication>
#include <QElapsedTimer>

namespace morvena::test {

// The viewer's window of a benchmark, over the dataset the viewer opens.
struct DrawnWindow {
    AppModel& model() const { return window.content().model(); }
    AnatomyMetalView& viewport() const { return *window.findChild<ViewportContainer*>()->viewport(); }

    // Shows the window at `size`, active; true once its dataset is drawn and framed.
    bool show(QSize size)
    {
        window.resize(size);
        window.show();
        QApplication::setActiveWindow(&window);
        return waitUntilDrawn();
    }

    // True once the model's dataset is drawn and framed in the one viewport left.
    bool waitUntilDrawn() const
    {
        return waitUntil([this] {
            auto& model = this->model();
            return model.metalView() && model.renderer() && model.renderer()->framesRendered() > 0
                && !model.renderer()->isAnimating() && window.findChildren<ViewportContainer*>().size() == 1;
        });
    }

    // Asks for a frame; true once the window shows one drawn after the call. Waits for
    // events instead of polling, so that the time taken is the frame's.
    bool redraw() const
    {
        const auto drawn = model().renderer()->framesRendered();
        bool swapped = false;
        auto connection = QObject::connect(&viewport(), &QOpenGLWidget::frameSwapped,
            [this, drawn, &swapped] { swapped = swapped || model().renderer()->framesRendered() > drawn; });
        viewport().update();
        QElapsedTimer clock;
        clock.start();
        while (!swapped && clock.elapsed() < hangDeadlineMS)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QObject::disconnect(connection);
        return swapped;
    }

    MorvenaWindow& window;
};

} // namespace morvena::test
