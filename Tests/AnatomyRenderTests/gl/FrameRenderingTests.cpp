/*
 * Drives the GL renderer end to end through RenderFixture. Each test builds a mesh pack of boxes,
 * changes scene or renderer state, renders, and checks pixels, frame statistics or the error it
 * throws. isBackground, pixelAt and isNear judge the top-down images render() returns, while
 * readFramebuffer reads back what draw() left in a caller's framebuffer, bottom row first. The
 * creation tests build AnatomyRenderer themselves on an OffscreenGLContext so they can hand it
 * altered shader files, or build it on a thread with no current context.
 */
#include "RenderTestSupport.h"

#include "AnatomyCore/Storage/ResourceLocator.h"
#include "AnatomyRender/BackgroundPalette.h"
#include "AnatomyRender/RendererError.h"

#include <epoxy/gl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

using namespace morvena;
using namespace morvena::test;

namespace {

// A pixel counts as background only when all three channels are at or below these limits, so red
// 25 alone marks drawn geometry. This holds only while the dark background is on, which is what a
// new fixture shows, as the first test checks.
bool isBackground(const RenderedImage& image, int x, int y)
{
    // The dark gradient never gets brighter than its upper colour.
    auto c = pixelAt(image, x, y);
    return c.red <= 24 && c.green <= 26 && c.blue <= 30;
}

// The pixels of a framebuffer the renderer drew into, memory row 0 first (the bottom
// of the picture, as GL presents it).
std::vector<std::uint8_t> readFramebuffer(GLuint framebuffer, int width, int height)
{
    // Four bytes per pixel in RGBA order, so a 64 by 64 target needs 16384 bytes.
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width * height * 4));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    // Restores the default read binding so that later GL calls in the test do not read from the
    // test target.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    return pixels;
}

std::string shaderResource()
{
    // The shipped shader source, which the creation test edits to make broken copies.
    return readFile(ResourceLocator::resource("AnatomyRender", "Shaders.glsl"));
}

} // namespace

TEST(FrameRendering, backgroundShowsEachPaletteExactlyAtAnyExposure)
{
    RenderFixture fixture({boxMesh("A", {-1, -1, -1}, {1, 1, 1})});
    auto& renderer = *fixture.renderer;
    auto image = fixture.render();
    // Row 0 is the top of the image and takes the gradient's first colour; row 63 is the bottom
    // and takes the second, each within 1 per channel.
    EXPECT_TRUE(isNear(pixelAt(image, 0, 0), darkBackgroundColors()[0], 1));
    EXPECT_TRUE(isNear(pixelAt(image, 0, 63), darkBackgroundColors()[1], 1));

    // From here the light palettes are shown, and both exposures must leave their colours
    // untouched.
    renderer.setDarkBackground(false);
    for (float exposure : {1.04f, 1.6f}) {
        renderer.setExposure(exposure);
        for (auto palette : allBackgroundPalettes()) {
            renderer.setBackgroundPalette(palette);
            image = fixture.render();
            SCOPED_TRACE(std::string(italianName(palette)) + " " + std::to_string(exposure));
            // Columns 5 and 60 stay clear of the small box in the middle, so only the gradient is
            // sampled.
            EXPECT_TRUE(isNear(pixelAt(image, 5, 0), colors(palette)[0], 1));
            EXPECT_TRUE(isNear(pixelAt(image, 60, 63), colors(palette)[1], 1));
        }
    }
}

TEST(FrameRendering, drawsVisibleStructuresAndLeavesOutHiddenOnes)
{
    // Two boxes on either side of the origin, leaving a 10-unit gap around x = 0 that maps to the
    // middle column.
    RenderFixture fixture({boxMesh("A", {-15, -5, -5}, {-5, 5, 5}), boxMesh("B", {5, -5, -5}, {15, 5, 5})});
    auto image = fixture.render();
    // A covers the left of the middle row, B the right; between them the background.
    EXPECT_FALSE(isBackground(image, 16, 32));
    EXPECT_FALSE(isBackground(image, 48, 32));
    EXPECT_TRUE(isBackground(image, 32, 32));

    // hidden holds structure indices, and index 1 is B, the second mesh.
    fixture.scene->hidden.insert(1);
    image = fixture.render();
    EXPECT_FALSE(isBackground(image, 16, 32));
    EXPECT_TRUE(isBackground(image, 48, 32));

    // B is shown again first, so the next check isolates the effect of opacity on A.
    fixture.scene->hidden.clear();
    // The first argument is the opacity and the second the structure index; opacity 0 removes A
    // just as hiding does.
    fixture.scene->setOpacity(0, 0);
    image = fixture.render();
    EXPECT_TRUE(isBackground(image, 16, 32));
    EXPECT_FALSE(isBackground(image, 48, 32));
}

TEST(FrameRendering, damagedRestoredCameraIsRepairedOnAssignmentAndStillDraws)
{
    RenderFixture fixture({boxMesh("A", {-5, -5, -5}, {5, 5, 5})});
    auto restored = fixture.renderer->camera();
    // A NaN target and a zero field of view are both invalid, and setCamera must replace only
    // those fields with OrbitCamera's defaults.
    restored.target.x = std::nanf("");
    restored.fovY = 0;
    fixture.renderer->setCamera(restored);

    const auto& camera = fixture.renderer->camera();
    EXPECT_EQ(camera.target, (Float3 {0, 0, 0}));
    EXPECT_EQ(camera.fovY, OrbitCamera().fovY);
    EXPECT_EQ(camera.distance, restored.distance) << "sound fields are kept";
    // The uniforms come from the repaired camera: the structure is drawn, not a blank frame.
    EXPECT_FALSE(isBackground(fixture.render(), 32, 32));
}

TEST(FrameRendering, clipPlaneKeepsOneHalfAndItsFlipTheOther)
{
    RenderFixture fixture({boxMesh("A", {-15, -10, -10}, {15, 10, 10})});
    // A sagittal plane at 0 cuts the box at x = 0; unflipped, it keeps the half the normal points
    // to.
    fixture.scene->clip = ClipPlane {ClipPlane::Axis::sagittal, 0, false};
    auto image = fixture.render();
    // The plane's normal points to +x, which the camera shows on the right.
    EXPECT_TRUE(isBackground(image, 20, 32));
    EXPECT_FALSE(isBackground(image, 44, 32));

    fixture.scene->clip->flipped = true;
    image = fixture.render();
    EXPECT_FALSE(isBackground(image, 20, 32));
    EXPECT_TRUE(isBackground(image, 44, 32));

    // A transverse plane at 0: row 26 lies above the middle row 32 and row 38 below it.
    fixture.scene->clip = ClipPlane {ClipPlane::Axis::transverse, 0, false};
    image = fixture.render();
    EXPECT_FALSE(isBackground(image, 32, 26)); // upper half stays
    EXPECT_TRUE(isBackground(image, 32, 38));
}

TEST(FrameRendering, translucentStructureBlendsWithTheBackground)
{
    RenderFixture fixture({boxMesh("A", {-10, -10, -10}, {10, 10, 10})});
    // The centre pixel is sampled three times: fully opaque, half transparent, and invisible,
    // which leaves the background.
    auto opaque = pixelAt(fixture.render(), 32, 32);
    fixture.scene->setOpacity(0.5f, 0);
    auto blended = pixelAt(fixture.render(), 32, 32);
    fixture.scene->setOpacity(0, 0);
    auto background = pixelAt(fixture.render(), 32, 32);
    // The comparison is strict, so half opacity must move every channel off both ends.
    auto between = [](int value, int a, int b) { return value > std::min(a, b) && value < std::max(a, b); };
    EXPECT_TRUE(between(blended.red, background.red, opaque.red)) << blended.red;
    EXPECT_TRUE(between(blended.green, background.green, opaque.green)) << blended.green;
    EXPECT_TRUE(between(blended.blue, background.blue, opaque.blue)) << blended.blue;
}

TEST(FrameRendering, drawPresentsUprightAndReportsStatistics)
{
    // The box spans y 5 to 15, which lies wholly above the centre of the view.
    RenderFixture fixture({boxMesh("A", {-10, 5, -5}, {10, 15, 5})});
    auto& renderer = *fixture.renderer;
    TestFramebuffer target(64, 64);
    std::vector<RenderStats> reported;
    renderer.setOnStats([&reported](const RenderStats& stats) { reported.push_back(stats); });
    // Draws into the caller's framebuffer, which is the path a window uses, rather than through
    // render().
    renderer.draw(target.framebuffer, 64, 64);

    auto pixels = readFramebuffer(target.framebuffer, 64, 64);
    auto red = [&pixels](int x, int memoryRow) {
        // (row * 64 + x) * 4 is the red byte of an RGBA pixel. Memory row 46 is image row 17 from
        // the top and lies on the box; memory row 17 is below it.
        return pixels[static_cast<std::size_t>((memoryRow * 64 + x) * 4)];
    };
    // The box lies above the middle: on screen that is the upper half, GL's higher rows.
    EXPECT_GT(red(32, 46), 60);
    EXPECT_LT(red(32, 17), 30);
    EXPECT_EQ(renderer.framesRendered(), 1);
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0].drawCalls, 2); // one opaque range and the background
    // One box is six faces of two triangles each; the background is not counted here.
    EXPECT_EQ(reported[0].triangles, 12);
    EXPECT_EQ(reported[0].visibleStructures, 1);
    EXPECT_EQ(reported[0], renderer.stats());
    EXPECT_GT(reported[0].fps, 0);

    // A target with a one-pixel side draws nothing: the frame counter and the callback stay as
    // they were.
    renderer.draw(target.framebuffer, 1, 100);
    renderer.draw(target.framebuffer, 100, 1);
    EXPECT_EQ(renderer.framesRendered(), 1);
    EXPECT_EQ(reported.size(), 1u);

    // More frames than slots: each slot waits for its previous frame before reuse.
    for (int i = 0; i < 7; ++i)
        renderer.draw(target.framebuffer, 64, 64);
    // One frame earlier plus these seven; the two degenerate draws do not count.
    EXPECT_EQ(renderer.framesRendered(), 8);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST(FrameRendering, destroyingTheRendererWithFramesInFlightLeavesTheContextClean)
{
    RenderFixture fixture({boxMesh("A", {-10, -10, -10}, {10, 10, 10})});
    TestFramebuffer target(128, 128);
    // Three frames are submitted and none is waited on before the renderer is destroyed.
    for (int i = 0; i < 3; ++i)
        fixture.renderer->draw(target.framebuffer, 128, 128);
    // Destroying the renderer here must not leave any GL error behind.
    fixture.renderer.reset();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST(FrameRendering, emptyPackRendersTheBackground)
{
    RenderFixture fixture({});
    EXPECT_EQ(fixture.pack->structureCount(), 0u);
    auto image = fixture.render();
    EXPECT_TRUE(isNear(pixelAt(image, 32, 0), darkBackgroundColors()[0], 1));
    // Picking on an empty pack finds nothing.
    EXPECT_FALSE(fixture.renderer->pick({32, 32}, {64, 64}, 7));
    EXPECT_EQ(fixture.renderer->stats().gpuMemoryMB, 0);
}

TEST(FrameRendering, qualityClampsSampleCountsToWhatTheGPUOffers)
{
    RenderFixture fixture({boxMesh("A", {-10, -10, -10}, {10, 10, 10})});
    auto& renderer = *fixture.renderer;
    GLint maxSamples = 1;
    // The GPU's own limit, used below as the upper bound for every sample count.
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    // llvmpipe offers 1 and 4 samples only.
    bool llvmpipe = renderer.device().find("llvmpipe") != std::string::npos;
    TestFramebuffer target(64, 64);
    // setQuality drops the scene targets, so the count reads 0 until the next draw() builds them
    // again. The offscreen render() in between must still draw the box, and only draw() restores a
    // sample count between 1 and the lesser of the requested count and the GPU limit.
    auto samplesAfterFrame = [&](RenderQuality quality, int requested) {
        renderer.setQuality(quality);
        EXPECT_EQ(renderer.sceneSampleCount(), 0) << "targets are rebuilt on the next frame";
        auto image = fixture.render();
        EXPECT_FALSE(isNear(pixelAt(image, 32, 32), darkBackgroundColors()[0], 10));
        renderer.draw(target.framebuffer, 64, 64);
        int samples = renderer.sceneSampleCount();
        EXPECT_GE(samples, 1);
        EXPECT_LE(samples, std::min(requested, static_cast<int>(maxSamples)));
        return samples;
    };

    // No targets exist before the first draw().
    EXPECT_EQ(renderer.sceneSampleCount(), 0);
    renderer.draw(target.framebuffer, 64, 64);
    int standard = renderer.sceneSampleCount();
    renderer.setQuality(RenderQuality::standard); // unchanged: the targets stay
    EXPECT_EQ(renderer.sceneSampleCount(), standard);

    // 8 and 2 are the counts each quality is expected to ask for, used here as upper bounds.
    int alta = samplesAfterFrame(RenderQuality::alta, 8);
    int prestazioni = samplesAfterFrame(RenderQuality::prestazioni, 2);
    if (llvmpipe) {
        // With only 1 and 4 available, standard and alta both come out at 4, and the request for 2
        // falls to 1.
        EXPECT_EQ(standard, 4);
        EXPECT_EQ(alta, 4);
        EXPECT_EQ(prestazioni, 1);
    }
}

TEST(FrameRendering, occlusionHasNoEffectWithoutIntensityOrUnderPrestazioni)
{
    // A small box in front of a wall: the wall around it is occluded.
    RenderFixture fixture(
        {boxMesh("Wall", {-30, -30, -12}, {30, 30, -10}), boxMesh("Box", {-4, -4, -10}, {4, 4, -2})});
    auto& renderer = *fixture.renderer;
    // The camera is moved to the front, facing the box in front of the wall.
    fixture.lookFromFront(20);
    renderer.setAmbientOcclusionRadius(0.2f);
    renderer.setDebugView(1); // occlusion only
    // The darkest red channel in the whole image; 255 means that no pixel is occluded at all.
    auto minimum = [](const RenderedImage& image) {
        int darkest = 255;
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x)
                darkest = std::min(darkest, pixelAt(image, x, y).red);
        return darkest;
    };
    // Some pixel below 235 shows that occlusion is darkening the wall around the box.
    EXPECT_LT(minimum(fixture.render()), 235);
    renderer.setAmbientOcclusionIntensity(0);
    EXPECT_EQ(minimum(fixture.render()), 255);
    renderer.setAmbientOcclusionIntensity(1.8f);
    // Intensity is restored here, so the blank result comes from the prestazioni quality alone.
    renderer.setQuality(RenderQuality::prestazioni);
    EXPECT_EQ(minimum(fixture.render()), 255);
}

TEST(RendererCreation, missingShaderSectionOrFileOrBrokenShaderFails)
{
    OffscreenGLContext context;
    TemporaryFolder folder;
    MeshPackBuilder builder;
    builder.add(boxMesh("A", {0, 0, 0}, {1, 1, 1}));
    builder.write(folder / "p.mrvpack", "", "");
    auto pack = std::make_shared<MeshPack>(folder / "p.mrvpack");
    auto scene = std::make_shared<AnatomyScene>(pack, std::set<AnatomySystem> {AnatomySystem::skeletal});
    // Returns the error text, or "nessun errore" when construction succeeds, so a mismatch shows
    // what actually happened.
    auto failure = [&](const std::filesystem::path& shaders) -> std::string {
        try {
            AnatomyRenderer renderer(pack, scene, shaders);
        } catch (const RendererError& error) {
            return error.what();
        }
        return "nessun errore";
    };

    auto source = shaderResource();
    ASSERT_FALSE(source.empty());
    auto withoutBlur = source;
    // Cuts from the blur section's marker up to the next marker; if the blur section were the last
    // one, find gives npos and erase removes the rest of the file.
    auto start = withoutBlur.find("//@section ssao_blur_fragment");
    auto end = withoutBlur.find("//@section", start + 1);
    withoutBlur.erase(start, end - start);
    writeFile(folder / "noblur.glsl", withoutBlur);
    EXPECT_EQ(failure(folder / "noblur.glsl"),
        "Creazione della pipeline grafica non riuscita: funzioni dello shader non trovate");

    EXPECT_EQ(failure(folder / "missing.glsl"), "Shaders.glsl non trovato nelle risorse dell'app.");

    auto broken = source;
    // Overwrites the first five characters of outIdentifier with "oops ", which breaks the compile
    // of the pick fragment shader.
    broken.replace(broken.find("outIdentifier = structure + 1u;"), 5, "oops ");
    writeFile(folder / "broken.glsl", broken);
    EXPECT_THAT(failure(folder / "broken.glsl"),
        ::testing::StartsWith("Compilazione degli shader non riuscita: anatomy_pick_fragment"));
}

TEST(RendererCreation, withoutCurrentContextThereIsNoDevice)
{
    // The context is current on this thread only.
    OffscreenGLContext context;
    TemporaryFolder folder;
    MeshPackBuilder builder;
    builder.write(folder / "p.mrvpack", "", "");
    auto pack = std::make_shared<MeshPack>(folder / "p.mrvpack");
    auto scene = std::make_shared<AnatomyScene>(pack, std::set<AnatomySystem> {});
    std::string message;
    // A new thread has no current context.
    std::thread([&] {
        try {
            AnatomyRenderer renderer(pack, scene);
        } catch (const RendererError& error) {
            message = error.what();
        }
    }).join();
    // The thread's constructor call fails before any device is found.
    EXPECT_EQ(message, "Nessun dispositivo OpenGL disponibile su questo computer.");
}
