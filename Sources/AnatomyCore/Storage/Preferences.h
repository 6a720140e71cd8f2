#pragma once

#include "AnatomyCore/Math/Float3.h"
#include "AnatomyCore/Model/AnatomyViewState.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace morvena {

// The user's settings: one JSON file per program in the settings folder, over
// a registration layer of defaults that lives in code and is never written.
// A value stored under a key wins over its default. Every setter writes the
// file at once (atomically, after merging what another instance of the same
// program may have written meanwhile); a write that fails is dropped, as
// settings never stop the program. Safe to use from any thread.
class Preferences {
public:
    // Each program keeps its own settings, so the tool's last dataset is not
    // the viewer's.
    enum class Program { viewer, tool };

    // Chooses the file behind shared(); call before its first use. The viewer
    // is the default. Choosing another program once shared() exists is a
    // programming error and throws std::logic_error.
    static void selectProgram(Program program);
    // The process's instance, created on first use and never destroyed.
    static Preferences& shared();
    // $XDG_CONFIG_HOME/Morvena/viewer.json or mrvtool.json.
    static std::filesystem::path settingsFile(Program program);

    // Whether a dataset counts as installed at the moment it is asked: a write that
    // keeps views asks inside the write, so a view stored meanwhile by another
    // window of a dataset installed meanwhile is kept.
    using InstalledTest = std::function<bool(std::string_view datasetID)>;

    // An instance over an explicit file; shared() is the one programs use.
    explicit Preferences(std::filesystem::path file);
    ~Preferences();
    Preferences(const Preferences&) = delete;
    Preferences& operator=(const Preferences&) = delete;

    bool showLabels() const;
    void setShowLabels(bool value);
    bool ghostOthersOnSelect() const;
    void setGhostOthersOnSelect(bool value);
    float ghostOpacity() const;
    void setGhostOpacity(float value);
    int renderQuality() const; // raw value of RenderQuality
    void setRenderQuality(int value);
    float lodBias() const;
    void setLodBias(float value);
    bool darkBackground() const;
    void setDarkBackground(bool value);
    int backgroundPalette() const; // raw value of BackgroundPalette
    void setBackgroundPalette(int value);
    bool showEyesAndTeeth() const;
    void setShowEyesAndTeeth(bool value);
    std::string lastDatasetID() const; // empty when there is none
    // A lastViewState that an earlier version stored without an origin is the view
    // of the lastDatasetID stored with it: a write that changes lastDatasetID makes
    // it that dataset's own view where `isInstalled` says so, and drops it otherwise.
    void setLastDatasetID(std::string_view value, const InstalledTest& isInstalled);
    // Nothing when the key is absent or its text does not decode. Storing
    // nothing removes the key; a state with NaN or infinite numbers is not
    // stored, so it never replaces a good remembered view. A state stored here
    // has no origin: any one stored before is removed with it.
    std::optional<AnatomyViewState> lastViewState() const;
    void setLastViewState(const std::optional<AnatomyViewState>& state);

    // The dataset a remembered view was taken from, as it was imported: a
    // camera, a cut and structure ids fit that body only, and a new import of
    // the same dataset may have moved or renamed what they name.
    struct ViewOrigin {
        std::string datasetID;
        std::chrono::sys_seconds importedAt; // the manifest's
        Float3 boundsMin; // the geometry pack's
        Float3 boundsMax;

        bool operator==(const ViewOrigin&) const = default;
    };
    // Nothing when absent or when any of its values does not read.
    std::optional<ViewOrigin> lastViewOrigin() const;

    // The last view shown of one dataset; its origin is none where the dataset's
    // manifest could not be read then, or the view was stored before origins were.
    // The level of the layers peeled away is kept beside the view, not in its state,
    // whose text saved views share.
    struct DatasetView {
        AnatomyViewState state;
        std::optional<ViewOrigin> origin;
        int layerDepth = 0; // 0 to 5; stored otherwise, it reads as 0

        bool operator==(const DatasetView&) const = default;
    };
    // The view remembered for the dataset, or nothing when it has none that
    // decodes. lastViewState and lastViewOrigin, which every write here keeps as
    // the view of the dataset shown last (and which earlier versions wrote
    // alone), are that dataset's view; in a file from before views were kept per
    // dataset, a lastViewState without an origin is the view of lastDatasetID.
    // The level is always the one of the dataset's own entry.
    std::optional<DatasetView> lastView(std::string_view datasetID) const;
    // Remembers the view of `datasetID`, and as lastViewState and lastViewOrigin,
    // in one write, so that neither is ever found with the other's predecessor.
    // The view those two held goes to its own dataset's entry first, in place of
    // an older one there, with that entry's level. The views of datasets that
    // `isInstalled` does not count as installed at that moment are forgotten. A
    // state that setLastViewState would not store is not stored either.
    void setLastView(std::string_view datasetID, const DatasetView& view, const InstalledTest& isInstalled);

private:
    struct Store;
    std::unique_ptr<Store> store_;
};

} // namespace morvena
