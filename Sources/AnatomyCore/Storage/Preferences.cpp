#include "AnatomyCore/Storage/Preferences.h"

#include "AnatomyCore/Model/DecodingError.h"
#include "AnatomyCore/Storage/AppPaths.h"
#include "AnatomyCore/Support/AtomicFile.h"
#include "AnatomyCore/Support/JSONNesting.h"
#include "AnatomyCore/Support/SmallFile.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <functional>
#include <limits>
#include <mutex>
#include <stdexcept>
#include <utility>
#include <vector>

namespace morvena {

namespace {

using nlohmann::json;

// The settings, their types and their registered defaults; lastViewState has
// no default.
const json& registeredDefaults()
{
    static const json defaults = {
        {"showLabels", true},
        {"ghostOthersOnSelect", true},
        {"ghostOpacity", 0.1},
        {"renderQuality", 0},
        {"lodBias", 1.0},
        {"darkBackground", true},
        {"backgroundPalette", 0},
        {"showEyesAndTeeth", true},
        {"lastDatasetID", ""},
    };
    return defaults;
}

template <typename Number> std::optional<Number> parseNumber(const std::string& text)
{
    Number value {};
    auto parsed = std::from_chars(text.data(), text.data() + text.size(), value);
    if (parsed.ec != std::errc() || parsed.ptr != text.data() + text.size())
        return std::nullopt;
    return value;
}

// The stored value as a finite double, or nothing when it cannot be converted.
std::optional<double> numberValue(const json& value)
{
    std::optional<double> number;
    if (value.is_number())
        number = value.get<double>();
    else if (value.is_boolean())
        number = value.get<bool>() ? 1 : 0;
    else if (value.is_string())
        number = parseNumber<double>(value.get<std::string>());
    if (number && !std::isfinite(*number))
        return std::nullopt;
    return number;
}

bool boolValue(const json& value)
{
    if (value.is_boolean())
        return value.get<bool>();
    if (value.is_string()) {
        std::string text = value.get<std::string>();
        for (char& c : text)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (text == "true" || text == "yes")
            return true;
    }
    auto number = numberValue(value);
    return number && *number != 0;
}

int intValue(const json& value)
{
    if (value.is_number_integer() && !value.is_number_unsigned()) {
        auto number = value.get<std::int64_t>();
        return (number >= std::numeric_limits<int>::min() && number <= std::numeric_limits<int>::max())
            ? static_cast<int>(number)
            : 0;
    }
    auto number = numberValue(value);
    if (!number || std::trunc(*number) < std::numeric_limits<int>::min()
        || std::trunc(*number) > std::numeric_limits<int>::max())
        return 0;
    return static_cast<int>(*number);
}

float floatValue(const json& value)
{
    auto number = numberValue(value);
    if (!number || !std::isfinite(static_cast<float>(*number)))
        return 0;
    return static_cast<float>(*number);
}

std::string textValue(const json& value)
{
    if (value.is_string())
        return value.get<std::string>();
    if (value.is_number())
        return value.dump();
    return {};
}

json pointJSON(Float3 point)
{
    return json::array({shortestDouble(point.x), shortestDouble(point.y), shortestDouble(point.z)});
}

Float3 decodePoint(const json& value, std::string_view name)
{
    if (!value.is_array() || value.size() != 3)
        throw DecodingError("atteso un punto per " + std::string(name));
    return {decodeFloat(value[0], name), decodeFloat(value[1], name), decodeFloat(value[2], name)};
}

json originJSON(const Preferences::ViewOrigin& origin)
{
    return {
        {"datasetID", origin.datasetID},
        {"importedAt", origin.importedAt.time_since_epoch().count()},
        {"boundsMin", pointJSON(origin.boundsMin)},
        {"boundsMax", pointJSON(origin.boundsMax)},
    };
}

std::optional<Preferences::ViewOrigin> decodeOrigin(const json& value)
{
    try {
        return Preferences::ViewOrigin {
            .datasetID = decodeRequiredString(value, "datasetID"),
            .importedAt = std::chrono::sys_seconds(
                std::chrono::seconds(decodeInteger(requiredField(value, "importedAt"), "importedAt"))),
            .boundsMin = decodePoint(requiredField(value, "boundsMin"), "boundsMin"),
            .boundsMax = decodePoint(requiredField(value, "boundsMax"), "boundsMax"),
        };
    } catch (const DecodingError&) {
        return std::nullopt;
    }
}

// The views of each dataset: {"id": {"state": text, "origin": {...}, "layerDepth": n}}.
constexpr const char* viewsKey = "lastViewsByDataset";
constexpr const char* levelKey = "layerDepth";
// The deepest level of layers that can be peeled away.
constexpr int deepestLayer = 5;

// The member `key` of an object, and null for anything else.
const json& valueAt(const json& object, std::string_view key)
{
    static const json none;
    if (!object.is_object())
        return none;
    const auto found = object.find(std::string(key));
    return found != object.end() ? *found : none;
}

// Only a JSON text is a view state.
std::optional<AnatomyViewState> decodeState(const json& value)
{
    if (!value.is_string())
        return std::nullopt;
    return AnatomyViewState::decode(value.get<std::string>());
}

// A whole number from 0 to the deepest layer; anything else is no level at all.
int decodeLevel(const json& value)
{
    if (!value.is_number())
        return 0;
    const auto level = value.get<double>();
    return level >= 0 && level <= deepestLayer && std::trunc(level) == level ? static_cast<int>(level) : 0;
}

json viewJSON(const Preferences::DatasetView& view)
{
    json stored = {{"state", view.state.encodedString()}, {levelKey, view.layerDepth}};
    if (view.origin)
        stored["origin"] = originJSON(*view.origin);
    return stored;
}

std::optional<Preferences::DatasetView> decodeView(const json& value)
{
    auto state = decodeState(valueAt(value, "state"));
    if (!state)
        return std::nullopt;
    return Preferences::DatasetView {
        std::move(*state), decodeOrigin(valueAt(value, "origin")), decodeLevel(valueAt(value, levelKey))};
}

// The view lastViewState and lastViewOrigin hold, and the dataset it is of: the one
// its origin names or, in a file from before views were kept per dataset, the last
// dataset shown. Nothing where no dataset can be told. The shared keys hold no level.
std::optional<std::pair<std::string, Preferences::DatasetView>> sharedView(const json& values)
{
    auto state = decodeState(valueAt(values, "lastViewState"));
    if (!state)
        return std::nullopt;
    auto origin = decodeOrigin(valueAt(values, "lastViewOrigin"));
    if (origin) {
        auto datasetID = origin->datasetID;
        return std::pair {
            std::move(datasetID), Preferences::DatasetView {std::move(*state), std::move(origin), 0}};
    }
    if (values.contains(viewsKey))
        return std::nullopt;
    return std::pair {textValue(valueAt(values, "lastDatasetID")),
        Preferences::DatasetView {std::move(*state), std::nullopt, 0}};
}

// The stored views of the datasets installed now, and of `datasetID`.
json installedViews(
    const json& values, std::string_view datasetID, const Preferences::InstalledTest& isInstalled)
{
    json views = json::object();
    const auto& stored = valueAt(values, viewsKey);
    if (stored.is_object())
        for (const auto& [id, view] : stored.items())
            if (id == datasetID || isInstalled(id))
                views[id] = view;
    return views;
}

// The view lastViewState and lastViewOrigin hold goes to its own dataset's entry, in
// place of what the entry holds: where the two differ, an earlier version wrote the
// shared keys after this one wrote the entry. The entry keeps its level.
void keepSharedView(const json& values, json& views, const Preferences::InstalledTest& isInstalled)
{
    auto shared = sharedView(values);
    if (!shared || !isInstalled(shared->first))
        return;
    auto& entry = views[shared->first];
    shared->second.layerDepth = decodeLevel(valueAt(entry, levelKey));
    entry = viewJSON(shared->second);
}

// A lastViewState stored without an origin by an earlier version is the view of
// lastDatasetID: before that changes, the view becomes that dataset's own, or goes
// with it. Either way the file then says whose every view is.
void settleViewWithoutOrigin(json& values, const Preferences::InstalledTest& isInstalled)
{
    const auto shared = sharedView(values);
    if (!shared || shared->second.origin)
        return;
    json views = json::object();
    keepSharedView(values, views, isInstalled);
    values[viewsKey] = std::move(views);
    values.erase("lastViewState");
    values.erase("lastViewOrigin"); // one that does not read
}

// The largest settings file read; a larger one is never written, as it would
// read as no settings at all.
constexpr std::size_t largestSettingsFile = 4 << 20;

json loadSettings(const std::filesystem::path& file)
{
    // A damaged or foreign file counts as empty, as an unreadable one does;
    // the next setting written replaces it.
    auto bytes = SmallFile::read(file, largestSettingsFile);
    if (!bytes || JSONNesting::exceeds(*bytes, JSONNesting::documentLimit))
        return json::object();
    json values = json::parse(*bytes, nullptr, false);
    if (!values.is_object())
        return json::object();
    return values;
}

std::mutex programMutex;
Preferences::Program chosenProgram = Preferences::Program::viewer;
bool sharedExists = false;

} // namespace

struct Preferences::Store {
    std::filesystem::path file;
    mutable std::mutex mutex;
    json values;

    json value(std::string_view key) const
    {
        std::lock_guard lock(mutex);
        if (auto it = values.find(key); it != values.end())
            return *it;
        if (auto it = registeredDefaults().find(key); it != registeredDefaults().end())
            return *it;
        return nullptr;
    }

    // What `read` makes of the stored values, all of one version of the file.
    template <class Read> auto read(Read read) const
    {
        std::lock_guard lock(mutex);
        return read(values);
    }

    void set(std::string_view key, json value) { setAll({{std::string(key), std::move(value)}}); }

    // Every value in one write of the file; a null value removes its key.
    void setAll(std::vector<std::pair<std::string, json>> entries)
    {
        update([&entries](json& stored) {
            for (auto& [key, value] : entries) {
                if (value.is_null())
                    stored.erase(key);
                else
                    stored[key] = std::move(value);
            }
        });
    }

    // `change` edits the values as the file holds them now, which are then written.
    void update(const std::function<void(json&)>& change)
    {
        std::lock_guard lock(mutex);
        values = loadSettings(file);
        change(values);
        // Whatever is not written stays in memory for this run.
        const auto text = values.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
        if (text.size() > largestSettingsFile)
            return;
        try {
            std::filesystem::create_directories(file.parent_path());
            AtomicFile::write(file, text);
        } catch (const std::exception&) {
            // Dropped: settings never stop the program.
        }
    }
};

void Preferences::selectProgram(Program program)
{
    std::lock_guard lock(programMutex);
    if (sharedExists && program != chosenProgram)
        throw std::logic_error("Preferences::selectProgram after Preferences::shared()");
    chosenProgram = program;
}

Preferences& Preferences::shared()
{
    static Preferences* const instance = [] {
        std::lock_guard lock(programMutex);
        sharedExists = true;
        return new Preferences(settingsFile(chosenProgram));
    }();
    return *instance;
}

std::filesystem::path Preferences::settingsFile(Program program)
{
    return AppPaths::settingsDirectory() / (program == Program::viewer ? "viewer.json" : "mrvtool.json");
}

Preferences::Preferences(std::filesystem::path file)
    : store_(std::make_unique<Store>())
{
    store_->values = loadSettings(file);
    store_->file = std::move(file);
}

Preferences::~Preferences() = default;

bool Preferences::showLabels() const
{
    return boolValue(store_->value("showLabels"));
}
void Preferences::setShowLabels(bool value)
{
    store_->set("showLabels", value);
}
bool Preferences::ghostOthersOnSelect() const
{
    return boolValue(store_->value("ghostOthersOnSelect"));
}
void Preferences::setGhostOthersOnSelect(bool value)
{
    store_->set("ghostOthersOnSelect", value);
}
float Preferences::ghostOpacity() const
{
    return floatValue(store_->value("ghostOpacity"));
}
void Preferences::setGhostOpacity(float value)
{
    store_->set("ghostOpacity", shortestDouble(value));
}
int Preferences::renderQuality() const
{
    return intValue(store_->value("renderQuality"));
}
void Preferences::setRenderQuality(int value)
{
    store_->set("renderQuality", value);
}
float Preferences::lodBias() const
{
    return floatValue(store_->value("lodBias"));
}
void Preferences::setLodBias(float value)
{
    store_->set("lodBias", shortestDouble(value));
}
bool Preferences::darkBackground() const
{
    return boolValue(store_->value("darkBackground"));
}
void Preferences::setDarkBackground(bool value)
{
    store_->set("darkBackground", value);
}
int Preferences::backgroundPalette() const
{
    return intValue(store_->value("backgroundPalette"));
}
void Preferences::setBackgroundPalette(int value)
{
    store_->set("backgroundPalette", value);
}
bool Preferences::showEyesAndTeeth() const
{
    return boolValue(store_->value("showEyesAndTeeth"));
}
void Preferences::setShowEyesAndTeeth(bool value)
{
    store_->set("showEyesAndTeeth", value);
}
std::string Preferences::lastDatasetID() const
{
    return textValue(store_->value("lastDatasetID"));
}
void Preferences::setLastDatasetID(std::string_view value, const InstalledTest& isInstalled)
{
    store_->update([&](json& values) {
        if (textValue(valueAt(values, "lastDatasetID")) != value)
            settleViewWithoutOrigin(values, isInstalled);
        values["lastDatasetID"] = std::string(value);
    });
}

std::optional<AnatomyViewState> Preferences::lastViewState() const
{
    return decodeState(store_->value("lastViewState"));
}

void Preferences::setLastViewState(const std::optional<AnatomyViewState>& state)
{
    if (!state) {
        store_->setAll({{"lastViewState", nullptr}, {"lastViewOrigin", nullptr}});
        return;
    }
    if (state->isEncodable())
        store_->setAll({{"lastViewState", state->encodedString()}, {"lastViewOrigin", nullptr}});
}

std::optional<Preferences::ViewOrigin> Preferences::lastViewOrigin() const
{
    return decodeOrigin(store_->value("lastViewOrigin"));
}

std::optional<Preferences::DatasetView> Preferences::lastView(std::string_view datasetID) const
{
    return store_->read([datasetID](const json& values) -> std::optional<DatasetView> {
        const auto& entry = valueAt(valueAt(values, viewsKey), datasetID);
        if (auto shared = sharedView(values); shared && shared->first == datasetID) {
            shared->second.layerDepth = decodeLevel(valueAt(entry, levelKey));
            return std::move(shared->second);
        }
        return decodeView(entry);
    });
}

void Preferences::setLastView(
    std::string_view datasetID, const DatasetView& view, const InstalledTest& isInstalled)
{
    if (!view.state.isEncodable())
        return;
    // Encoded once: the dataset's entry and the shared keys hold the same view.
    const json entry = viewJSON(view);
    store_->update([&](json& values) {
        auto views = installedViews(values, datasetID, isInstalled);
        // The shared keys are about to hold this view.
        keepSharedView(values, views, isInstalled);
        views[std::string(datasetID)] = entry;
        values[viewsKey] = std::move(views);
        values["lastViewState"] = entry.at("state");
        if (view.origin)
            values["lastViewOrigin"] = entry.at("origin");
        else
            values.erase("lastViewOrigin");
    });
}

} // namespace morvena
