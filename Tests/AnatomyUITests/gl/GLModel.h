#pragma once

#include "../ModelTestSupport.h"

#include "AnatomyCore/Pack/MeshPack.h"
#include "AnatomyCore/Storage/AppPaths.h"
#include "AnatomyCore/Storage/DatasetManifest.h"
#include "AnatomyRender/AnatomyRenderer.h"
#include "AnatomyRender/OffscreenGLContext.h"

#include <epoxy/gl.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace morvena::test {

inline void drawFrame(AnatomyRenderer& renderer, OffscreenGLContext& context);

// A model over real datasets whose renderers live in an offscreen context, as the
// window's shared context holds them in the viewer.
class GLModel {
public:
    AppModel& create()
    {
        AppModelServices services;
        services.preferences = sandbox.preferences.get();
        services.makeCurrent = [this] { context.makeCurrent(); };
        // Every renderer runs on the test's clock, so a camera move ends when the test says.
        services.makeRenderer
            = [this, make = AppModelServices::rendererFactory(services.makeCurrent)](
                  std::shared_ptr<const MeshPack> pack, std::shared_ptr<AnatomyScene> scene) {
                  auto renderer = make(std::move(pack), std::move(scene));
                  renderer->setClock([this] { return seconds; });
                  return renderer;
              };
        services.now = [this] { return now; };
        services.savePanel = [this](const std::filesystem::path& folder, const std::string& fileName) {
            return savePanel ? savePanel(folder, fileName) : std::nullopt;
        };
        services.showNotice = [this](const std::string& message) { notices.push_back(message); };
        model = std::make_unique<AppModel>(std::move(services));
        return *model;
    }

    // Installs a dataset imported `age` ago, so the newest import is known.
    void install(TestDataset dataset, std::chrono::hours age = std::chrono::hours(0))
    {
        dataset.setImportedAt(std::chrono::system_clock::now() - age);
        sandbox.install(dataset);
    }

    std::int64_t indexOf(const std::string& conceptID) const
    {
        return model->pack()->indexByConceptID().at(conceptID);
    }

    // Lets a running camera move end, as the next frames would.
    OrbitCamera finishCameraMove()
    {
        seconds += 1;
        drawFrame(*model->renderer(), context);
        return model->renderer()->camera();
    }

    // The renderers' clock, in seconds.
    double seconds = 100;
    // The wall clock and the save panel the model sees; both may change at any time.
    std::chrono::system_clock::time_point now = std::chrono::sys_days {std::chrono::year {2026} / 3 / 9};
    AppModelServices::SavePanel savePanel;
    // What the model asked the window to tell the user, in order.
    std::vector<std::string> notices;

    ModelSandbox sandbox;
    OffscreenGLContext context;
    std::unique_ptr<AppModel> model;
};

// Where a view taken from the installed dataset comes from, as the model remembers it.
inline Preferences::ViewOrigin installedOrigin(const std::string& id)
{
    const MeshPack pack(AppPaths::packURL(id));
    const auto manifest = DatasetManifest::load(AppPaths::manifestURL(id));
    return {id, std::chrono::floor<std::chrono::seconds>(manifest.importedAt), pack.boundsMin(),
        pack.boundsMax()};
}

// Draws one frame into a framebuffer of the test's own, as a paint would.
inline void drawFrame(AnatomyRenderer& renderer, OffscreenGLContext& context)
{
    context.makeCurrent();
    GLuint texture = 0;
    GLuint framebuffer = 0;
    glCreateTextures(GL_TEXTURE_2D, 1, &texture);
    glTextureStorage2D(texture, 1, GL_RGBA8, 32, 32);
    glCreateFramebuffers(1, &framebuffer);
    glNamedFramebufferTexture(framebuffer, GL_COLOR_ATTACHMENT0, texture, 0);
    renderer.draw(framebuffer, 32, 32);
    glFinish();
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteTextures(1, &texture);
}

} // namespace morvena::test
