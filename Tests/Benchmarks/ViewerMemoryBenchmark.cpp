// What the viewer's window keeps of the process's memory on Mesa's software renderer,
// where the GL textures and buffers live in the process's own heap. On a real X server:
//
//   XDG_DATA_HOME=DIR xvfb-run -a -s "-screen 0 3840x2160x24" ViewerMemoryBenchmark [benchmark flags]
//
// opens the window at 1120 × 721 over the dataset the viewer finds below DIR (the one
// imported last, with a second one installed for switchDatasets) and then, in this order:
//   - exportAt/W/H: the window grown until an export at twice the viewport, as the
//     viewport's tool makes it, is W × H pixels; one "Esporta immagine" through the
//     window's own save panel; the window back at 1120 × 721. First at 1688 × 1692,
//     then at 3608 × 2892;
//   - orbit: the camera dragged round while the window redraws, a click on the
//     viewport's middle after every turn, for $MORVENA_BENCH_ORBIT_SECONDS (60 unless set);
//   - switchDatasets: $MORVENA_BENCH_ROUND_TRIPS round trips (8 unless set) to the other
//     dataset and back, each way through "Apri o importa un dataset…" and its "Apri",
//     with a click on the viewport's middle once each is drawn.
// Each reports the live heap (the bytes glibc has handed out and not taken back) and the
// resident set, in MiB, as they are at its end less what they were when the window was
// first ready; exportAt also reports what they gained from just before the export to
// just after it, orbit how much each grew per minute while it ran, and switchDatasets
// how much each grew per round trip after the third. The settings and the exported
// images go to a folder of the program's own.
#include "AnatomyRender/AnatomyRenderer.h"
#include "AnatomyUI/Model/AppModel.h"
#include "AnatomyUI/SharedGLContext.h"
#include "AnatomyUI/Viewport/AnatomyMetalView.h"
#include "AnatomyUI/Viewport/ViewportContainer.h"
#include "AnatomyUI/Window/AnatomyCommands.h"
#include "AnatomyUI/Window/ContentView.h"
#include "AnatomyUI/Window/ImageSaveDialog.h"
#include "DrawnWindow.h"
#include "MorvenaApp/MorvenaWindow.h"
#include "TemporaryFolder.h"
#include "WidgetBenchmarkMain.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

using namespace morvena;

namespace {

constexpr QSize windowSize {1120, 721};
constexpr double bytesPerMiB = 1024.0 * 1024.0;
constexpr int dragSteps = 90;
constexpr QPoint dragStep {7, 1};

struct MemoryUse {
    double heapMiB = 0;
    double residentMiB = 0;

    static MemoryUse now()
    {
        const auto info = mallinfo2();
        MemoryUse use;
        use.heapMiB = static_cast<double>(info.uordblks + info.hblkhd) / bytesPerMiB;
        std::ifstream status("/proc/self/status");
        for (std::string line; std::getline(status, line);)
            if (line.starts_with("VmRSS:"))
                use.residentMiB = std::stod(line.substr(line.find(':') + 1)) / 1024;
        return use;
    }
};

// The window's settings and the exported images, in a folder of the program's own
// named before the window reads them.
struct Sandbox {
    Sandbox()
    {
        setenv("XDG_CONFIG_HOME", (folder.path() / "config").c_str(), 1);
        setenv("HOME", folder.path().c_str(), 1);
    }
    test::TemporaryFolder folder {"viewer-memory-bench"};
};

class Session {
public:
    Session()
    {
        ready = drawn.show(windowSize) && drawn.redraw();
        start = MemoryUse::now();
    }

    AppModel& model() { return drawn.model(); }
    AnatomyMetalView& viewport() { return drawn.viewport(); }
    QSize drawable() { return viewport().size() * viewport().devicePixelRatio(); }
    bool redraw() { return drawn.redraw(); }

    // Grows or shrinks the window until the viewport has `pixels`; the side panels may
    // change width with the window, so it takes a few steps.
    bool resizeViewport(QSize pixels)
    {
        for (int attempt = 0; attempt < 8 && drawable() != pixels; ++attempt) {
            window.resize(window.size() + (pixels - drawable()) / viewport().devicePixelRatio());
            if (!redraw())
                return false;
        }
        return drawable() == pixels && redraw();
    }

    // "Esporta immagine…" as a user chooses it, the proposed name taken; true once the
    // model says the image was saved.
    bool exportImage()
    {
        QTimer user;
        QObject::connect(&user, &QTimer::timeout, [] {
            auto* modal = QApplication::activeModalWidget();
            if (auto* panel = qobject_cast<ImageSaveDialog*>(modal))
                panel->accept();
            else if (auto* box = qobject_cast<QMessageBox*>(modal); box && box->button(QMessageBox::Yes))
                box->button(QMessageBox::Yes)->click();
        });
        user.start(20);
        window.commands().action(AnatomyCommands::Command::exportImage)->trigger();
        const auto& message = model().lastMessage();
        return message && message->starts_with("Immagine salvata") && redraw();
    }

    // "Apri o importa un dataset…" and the "Apri" of the dataset not shown, as a user
    // opens it; true once the window draws it and the view of the one before is gone.
    bool openOtherDataset()
    {
        window.commands().action(AnatomyCommands::Command::openDataset)->trigger();
        QPushButton* open = nullptr;
        const bool listed = test::waitUntil([this, &open] {
            for (auto* button : window.findChildren<QPushButton*>())
                if (button->text() == "Apri" && button->isVisible())
                    open = button;
            return open != nullptr;
        });
        if (!listed)
            return false;
        open->click();
        return drawn.waitUntilDrawn() && redraw();
    }

    void report(benchmark::State& state, const MemoryUse& end) const
    {
        state.counters["heapAddedMiB"] = end.heapMiB - start.heapMiB;
        state.counters["residentAddedMiB"] = end.residentMiB - start.residentMiB;
        state.counters["heapMiB"] = end.heapMiB;
        state.counters["residentMiB"] = end.residentMiB;
    }

    Sandbox sandbox;
    SharedGLContext context;
    MorvenaWindow window {&context};
    test::DrawnWindow drawn {window};
    bool ready = false;
    MemoryUse start;
};

Session* session = nullptr;

// The image size the model's message names: "Immagine salvata: <file> (W×H)".
void reportImageSize(benchmark::State& state, const std::string& message)
{
    const auto open = message.rfind('(');
    const auto times = message.rfind("×");
    if (open == std::string::npos || times == std::string::npos)
        return;
    state.counters["imageWidth"] = std::stod(message.substr(open + 1));
    state.counters["imageHeight"] = std::stod(message.substr(times + std::string("×").size()));
}

// The window grown or shrunk until an export is width × height pixels, one export,
// and the window back at its first size. What the export added is measured at the
// size it was made at, so that what the window's own frames take at that size is not
// counted.
void exportAt(benchmark::State& state)
{
    const QSize image(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    MemoryUse before;
    MemoryUse after;
    for (auto _ : state) {
        if (!session->resizeViewport(image / 2)) {
            state.SkipWithError("the window could not take the size");
            return;
        }
        before = MemoryUse::now();
        if (!session->exportImage()) {
            state.SkipWithError("the export was not saved");
            return;
        }
        after = MemoryUse::now();
        session->window.resize(windowSize);
        if (!session->redraw()) {
            state.SkipWithError("no frame after the resize");
            return;
        }
    }
    reportImageSize(state, *session->model().lastMessage());
    session->report(state, MemoryUse::now());
    state.counters["exportHeapAddedMiB"] = after.heapMiB - before.heapMiB;
    state.counters["exportResidentAddedMiB"] = after.residentMiB - before.residentMiB;
}

void sendMouse(QWidget& widget, QEvent::Type type, QPoint at, Qt::MouseButtons buttons)
{
    const auto button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, at, widget.mapToGlobal(at), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
}

// A click on the viewport's middle: a pick in the view's context.
bool clickMiddle(Session& s)
{
    auto& view = s.viewport();
    const QPoint middle = view.rect().center();
    sendMouse(view, QEvent::MouseButtonPress, middle, Qt::LeftButton);
    sendMouse(view, QEvent::MouseButtonRelease, middle, Qt::NoButton);
    return s.redraw();
}

// One turn of the camera by a left-button drag from the middle, one frame per step,
// then a click there.
bool dragAndClick(Session& s)
{
    auto& view = s.viewport();
    const QPoint middle = view.rect().center();
    sendMouse(view, QEvent::MouseButtonPress, middle, Qt::LeftButton);
    for (int step = 1; step <= dragSteps; ++step) {
        sendMouse(view, QEvent::MouseMove, middle + dragStep * step, Qt::LeftButton);
        if (!s.redraw())
            return false;
    }
    sendMouse(view, QEvent::MouseButtonRelease, middle + dragStep * dragSteps, Qt::NoButton);
    return clickMiddle(s);
}

void orbit(benchmark::State& state)
{
    const char* setting = std::getenv("MORVENA_BENCH_ORBIT_SECONDS");
    const double seconds = setting && *setting ? std::atof(setting) : 60;
    const auto framesBefore = session->model().renderer()->framesRendered();
    MemoryUse first;
    double minutes = 0;
    for (auto _ : state) {
        first = MemoryUse::now();
        const auto start = std::chrono::steady_clock::now();
        do {
            if (!dragAndClick(*session)) {
                state.SkipWithError("no frame while turning");
                return;
            }
            minutes = std::chrono::duration<double, std::ratio<60>>(std::chrono::steady_clock::now() - start)
                          .count();
        } while (minutes * 60 < seconds);
    }
    const auto end = MemoryUse::now();
    state.counters["heapMiBPerMinute"] = (end.heapMiB - first.heapMiB) / minutes;
    state.counters["residentMiBPerMinute"] = (end.residentMiB - first.residentMiB) / minutes;
    state.counters["frames"]
        = static_cast<double>(session->model().renderer()->framesRendered() - framesBefore);
    session->report(state, end);
}

void switchDatasets(benchmark::State& state)
{
    const char* setting = std::getenv("MORVENA_BENCH_ROUND_TRIPS");
    const int roundTrips = setting && *setting ? std::max(4, std::atoi(setting)) : 8;
    std::vector<MemoryUse> after;
    for (auto _ : state) {
        for (int trip = 1; trip <= roundTrips; ++trip) {
            for (int way = 0; way < 2; ++way)
                if (!session->openOtherDataset() || !clickMiddle(*session)) {
                    state.SkipWithError("another dataset installed beside the first is not drawn");
                    return;
                }
            after.push_back(MemoryUse::now());
        }
    }
    constexpr std::size_t settled = 3;
    const auto growth = static_cast<double>(after.size() - settled);
    state.counters["heapMiBPerRoundTripAfterThird"]
        = (after.back().heapMiB - after[settled - 1].heapMiB) / growth;
    state.counters["residentMiBPerRoundTripAfterThird"]
        = (after.back().residentMiB - after[settled - 1].residentMiB) / growth;
    session->report(state, after.back());
}

} // namespace

BENCHMARK(exportAt)->Args({1688, 1692})->Args({3608, 2892})->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(orbit)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(switchDatasets)->Iterations(1)->Unit(benchmark::kSecond);

int main(int argc, char** argv)
{
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    return test::runWidgetBenchmarks(argc, argv, session,
        std::string("ViewerMemoryBenchmark: no dataset drawn under ")
            + (dataHome ? dataHome : "(XDG_DATA_HOME unset)"));
}
