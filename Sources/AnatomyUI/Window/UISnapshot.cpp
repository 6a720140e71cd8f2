/*
 * Shows the content view in a fixed-size window, waits, captures the window's pixels as a PNG and
 * prints a report. run applies the theme and tries to create a shared GL context. A renderer error
 * is printed and the view is built without one. It then pumps the event loop for the chosen delay,
 * forces one more layout and paint, and waits settleMS more. Only then does it print the renderer
 * line and capture. The overflow walk runs only after a successful capture. The host lives in an
 * inner scope, so it and its ContentView are destroyed while the context, declared earlier, still
 * exists.
 */
#include "AnatomyUI/Window/UISnapshot.h"

#include "AnatomyCore/Support/SystemText.h"
#include "AnatomyRender/AnatomyRenderer.h"
#include "AnatomyRender/RendererError.h"
#include "AnatomyUI/Look/Theme.h"
#include "AnatomyUI/Model/AppModel.h"
#include "AnatomyUI/SharedGLContext.h"
#include "AnatomyUI/Window/ContentView.h"
#include "AnatomyUI/Window/ViewerServices.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QBuffer>
#include <QEventLoop>
#include <QImage>
#include <QLayout>
#include <QTimer>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>

namespace morvena::UISnapshot {

namespace {

// After the delay, one more layout and paint, and this long for them to land.
constexpr int settleMS = 600;
// The nesting depth below which the overflow walk does not look.
constexpr int walkDepth = 40;
// At most this many overflow lines are printed, while the count printed before them is always the
// full total.
constexpr int reportedOverflows = 12;

// Blocks for the given time while events keep being delivered, so layout, painting and the model's
// work go on; for example, 3.0 s becomes a 3000 ms timer that quits the nested loop.
void runEventLoop(double seconds)
{
    QEventLoop loop;
    QTimer::singleShot(static_cast<int>(std::lround(seconds * 1000)), &loop, &QEventLoop::quit);
    loop.exec();
}

// Tests the widget and each ancestor up to, but not including, root, so a root that is itself a
// scroll area hides nothing.
bool insideScrollArea(const QWidget& widget, const QWidget& root)
{
    for (const QWidget* current = &widget; current && current != &root; current = current->parentWidget())
        if (qobject_cast<const QAbstractScrollArea*>(current))
            return true;
    return false;
}

// Depth-first: each visible non-window child is placed in root's coordinates and reported when it
// leaves `allowed`, and its children are visited whether or not it was reported. A hidden widget's
// whole subtree is skipped, and so is any widget 4 px or less on a side, so a 4×200 separator
// never counts.
void walk(const QWidget& root, const QWidget& parent, int depth, const QRectF& allowed,
    std::vector<std::string>& lines)
{
    if (depth >= walkDepth)
        return;
    for (const QObject* child : parent.children()) {
        const auto* widget = qobject_cast<const QWidget*>(child);
        if (!widget || widget->isWindow() || !widget->isVisible())
            continue;
        const QRect rect(widget->mapTo(&root, QPoint(0, 0)), widget->size());
        if (!rect.isEmpty() && rect.width() > 4 && rect.height() > 4 && !allowed.contains(QRectF(rect))
            && !insideScrollArea(*widget, root)) {
            lines.push_back(std::string(widget->metaObject()->className()) + " " + rectText(rect)
                + " fuori da " + rectText(root.rect()));
        }
        walk(root, *widget, depth + 1, allowed, lines);
    }
}

// Without a current model nothing is printed; without a renderer the frame count is 0, which also
// prints the warning on standard error.
void printRendererReport()
{
    auto model = AppModel::current();
    if (!model)
        return;
    const auto& stats = model->stats();
    const long long frames = model->renderer() ? model->renderer()->framesRendered() : 0;
    std::cout << rendererLine(
        frames, stats.fps, stats.frameTimeMS, stats.drawCalls, stats.triangles, stats.visibleStructures)
              << '\n';
    if (frames == 0)
        std::cerr << "  ATTENZIONE: nessun frame disegnato in finestra\n";
    if (const auto* first = model->primary())
        std::cout << "  selezione: " << first->displayName() << " [" << first->conceptID << "]\n";
}

void printOverflowReport(const QWidget& host)
{
    // The host's rect grown by 1 px on every side: a 1440×900 host allows (-1, -1, 1442, 902), so
    // a child flush with an edge is not reported.
    auto lines = overflowingViews(host, QRectF(host.rect()).adjusted(-1, -1, 1, 1));
    if (lines.empty()) {
        std::cout << "  nessun contenuto fuori dai bordi\n";
        return;
    }
    std::cout << "  contenuti fuori dai bordi: " << lines.size() << '\n';
    for (std::size_t i = 0; i < lines.size() && i < reportedOverflows; ++i)
        std::cout << "    " << lines[i] << '\n';
}

// A plain write that replaces the file; the error's text when it fails.
std::optional<std::string> writeFile(const std::filesystem::path& path, const QByteArray& bytes)
{
    // trunc replaces an existing file; errno is read right after the failed open or close to name
    // the cause.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file)
        return SystemText::reason(std::error_code(errno, std::generic_category()));
    file.write(bytes.constData(), bytes.size());
    // Closing before the last check turns a failed flush into a reported error.
    file.close();
    if (!file)
        return SystemText::reason(std::error_code(errno, std::generic_category()));
    return std::nullopt;
}

// The window's pixels, captured and written; the exit status.
int capture(QWidget& host, const Options& options)
{
    // A null image means nothing was captured; the exit status is then 1 and no file is written.
    const QImage image = host.grab().toImage();
    if (image.isNull()) {
        std::cerr << "Cattura non riuscita\n";
        return 1;
    }
    QByteArray png;
    QBuffer buffer(&png);
    // The PNG is encoded in memory first, so the file is opened only after encoding worked; an
    // encoding failure returns 1 with no message.
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG"))
        return 1;
    // Made absolute so the printed path locates the file whatever the working directory is.
    const auto path = std::filesystem::absolute(options.output);
    if (auto error = writeFile(path, png)) {
        std::cerr << "Scrittura non riuscita: " << *error << '\n';
        return 1;
    }
    std::cout << "Snapshot: " << path.string() << " (" << options.size.width() << "×" << options.size.height()
              << ")\n";
    return 0;
}

} // namespace

// The selection is stored before run, so the model that showing the host bootstraps finds it.
int runFromCommandLine(const std::vector<std::string>& arguments)
{
    const auto options = parse(arguments);
    AppModel::selectOnLaunch = options.select;
    return run(options);
}

int run(const Options& options)
{
    // When the running instance is not a QApplication, the theme is left as it is.
    auto* application = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (application)
        Theme::apply(
            *application, options.appearance == "light" ? Theme::Appearance::light : Theme::Appearance::dark);
    // An empty context is passed on as null: making a renderer then throws noDevice and
    // renderImage stays unset, yet the window is still shown and captured.
    std::optional<SharedGLContext> context;
    try {
        context.emplace();
    } catch (const RendererError& error) {
        std::cerr << "Morvena: " << error.what() << '\n';
    }
    int status = 1;
    {
        QWidget host;
        host.setWindowTitle("Morvena");
        host.setFixedSize(options.size);
        // The root keeps its minimum size: a smaller window clips it, and the report
        // names what sticks out.
        auto* content = new ContentView(ViewerServices::make(context ? &*context : nullptr), &host);
        // expandedTo takes the larger size on each side: a 800×600 host with a 1024×700 minimum
        // gets a 1024×700 child, which the host clips and the overflow report names.
        content->setGeometry(QRect(QPoint(0, 0), options.size.expandedTo(content->minimumSize())));
        host.show(); // bootstraps the model, which loads its dataset at once
        if (options.setup)
            content->model().showDatasetSetup();
        runEventLoop(options.delaySeconds);
        // After the delay, activating the layout and calling update queue one more layout and
        // paint, and the settle wait lets them run before the capture.
        if (auto* layout = content->layout())
            layout->activate();
        host.update();
        runEventLoop(settleMS / 1000.0);
        printRendererReport();
        status = capture(host, options);
        // The overflow report follows only a written picture; after a failed capture only the
        // error has been printed.
        if (status == 0)
            printOverflowReport(host);
        std::cout << std::flush;
        host.close();
    }
    return status;
}

std::vector<std::string> overflowingViews(const QWidget& root, const QRectF& allowed)
{
    std::vector<std::string> lines;
    walk(root, root, 0, allowed, lines);
    return lines;
}

std::string rectText(const QRect& rect)
{
    // The values are whole numbers, so each decimal is always .0, for example (10.0, 20.0, 300.0,
    // 40.0); 128 bytes leaves room for four ints.
    char text[128];
    std::snprintf(text, sizeof text, "(%.1f, %.1f, %.1f, %.1f)", static_cast<double>(rect.x()),
        static_cast<double>(rect.y()), static_cast<double>(rect.width()), static_cast<double>(rect.height()));
    return text;
}

std::string rendererLine(
    long long frames, double fps, double frameTimeMS, int drawCalls, int triangles, int visibleStructures)
{
    char text[256];
    // FPS is rounded to a whole number and frame time to two decimals; snprintf cuts a line longer
    // than 255 characters instead of overrunning the buffer.
    std::snprintf(text, sizeof text,
        "  renderer in finestra: %lld frame disegnati, %.0f FPS, %.2f ms/frame, %d draw call, %d triangoli, "
        "%d strutture visibili",
        frames, fps, frameTimeMS, drawCalls, triangles, visibleStructures);
    return text;
}

} // namespace morvena::UISnapshot
