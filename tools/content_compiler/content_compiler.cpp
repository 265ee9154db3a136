/*
 * Turns a content folder into the game's data folder in one pass. The manifest decides which
 * assets are read and which are generated, and all of them gather in one AssetSet that each later
 * step reads or extends. The order is fixed: sources, colours, map checks, level assets, then
 * baking, zipping and a final load of the archives. Output is written only after the checks and
 * the bundle catalogue have succeeded, so an error in the content leaves the data folder as it
 * was. Inputs that may not exist yet produce notes instead of errors.
 */
#include "content_compiler.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <optional>
#include <ostream>
#include <set>

#include "asset_set.h"
#include "bundle_check.h"
#include "contact_sheet.h"
#include "content_checks.h"
#include "content_error.h"
#include "csv_table.h"
#include "engine/assets/asset_path.h"
#include "engine/assets/resources_folder.h"
#include "engine/platform/paths.h"
#include "generators.h"
#include "level_catalogue.h"
#include "manifest.h"
#include "ogg_sounds.h"
#include "output_folder.h"
#include "palette.h"
#include "resources/asset_bundle_config.h"
#include "resources/binary_serialize_option.h"
#include "resources/crc32.h"
#include "sources.h"
#include "template_types.h"
#include "zip_writer.h"

using namespace cubefill;

namespace fs = std::filesystem;

namespace {

// The bundle catalogue goes into a bundle of its own with this one entry; it is built from the
// plans and is not itself one of them.
constexpr const char* kCatalogueBundle = "assetbundleconfig";
constexpr const char* kCatalogueEntry = "assetbundleconfig.bytes";

// Points the built-in resources folder at the content's while assets are checked (templates and
// materials may name built-in assets), and back afterwards.
class BuiltinFolderScope {
  public:
    explicit BuiltinFolderScope(const fs::path& folder)
        : previous_(engine::ResourcesFolder::Folder()),
          wasDefault_(previous_ == engine::Paths::DataFolder() + "/builtin") {
        engine::ResourcesFolder::SetFolder(folder.string());
    }
    // The default folder is recognised by its path and handed back as an empty string, not as the
    // path that was read. Being a destructor, this also runs when a check throws.
    ~BuiltinFolderScope() { engine::ResourcesFolder::SetFolder(wasDefault_ ? std::string() : previous_); }

  private:
    // Must stay declared before wasDefault_: members are initialised in declaration order, and
    // wasDefault_ is worked out from previous_.
    std::string previous_;
    bool wasDefault_;
};

// Which bundle lists each generator.
std::map<std::string, std::string> GeneratorBundles(const Manifest& manifest) {
    std::map<std::string, std::string> out;
    // A generator maps to a single bundle; were two bundles to list it, the later one in the
    // manifest would replace the earlier.
    for (const BundleSpec& bundle : manifest.bundles)
        for (const AssetSpec& spec : bundle.assets)
            if (spec.kind == AssetSpec::Kind::Generate) out[spec.generator] = bundle.name;
    return out;
}

// Every bundle a bundle reaches through its dependencies, in the order they are first reached.
std::vector<BundlePlan> PlanBundles(const Manifest& manifest) {
    // Points into the manifest, which has to stay unchanged while the plans are made.
    std::map<std::string, const BundleSpec*> byName;
    for (const BundleSpec& bundle : manifest.bundles) byName[bundle.name] = &bundle;
    std::vector<BundlePlan> plans;
    for (const BundleSpec& bundle : manifest.bundles) {
        BundlePlan plan{bundle.name, {}};
        // Starting with the bundle's own name keeps it out of its own list and lets a dependency
        // cycle end: with A -> B -> A, the plan for A lists just B.
        std::set<std::string> seen{bundle.name};
        std::vector<std::string> queue = bundle.dependencies;
        // A breadth-first walk over a list that grows as it is read, hence the index instead of
        // iterators. If A needs B and C, and B needs D, the queue becomes B, C, D and so does the
        // plan.
        for (size_t i = 0; i < queue.size(); ++i) {
            if (!seen.insert(queue[i]).second) continue;
            plan.dependencies.push_back(queue[i]);
            // The loop runs over the spec's own list, not over the queue, so appending is no
            // problem. A dependency the manifest does not declare makes at() throw.
            for (const std::string& next : byName.at(queue[i])->dependencies) queue.push_back(next);
        }
        plans.push_back(std::move(plan));
    }
    return plans;
}

// A missing palette is a note and an empty result, so a build can go ahead before the file exists;
// callers have to test the result.
std::optional<Palette> LoadPalette(const fs::path& contentDir, std::vector<std::string>& notes) {
    const fs::path file = contentDir / "palette.json";
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) {
        notes.push_back(
            file.string() +
            " not found: no palette materials, background materials or material table this build");
        return std::nullopt;
    }
    return ReadPalette(file.string(), ReadFileBytes(file));
}

// Follows the same rule as LoadPalette: no file means a note and no catalogue, not a failure.
std::optional<LevelCatalogue> LoadCatalogue(const fs::path& contentDir, std::vector<std::string>& notes) {
    const fs::path file = contentDir / "levels.csv";
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) {
        notes.push_back(file.string() + " not found: no level catalogue or thumbnails this build");
        return std::nullopt;
    }
    return ReadLevelCatalogue(ReadCsv(file.string(), ReadFileBytes(file)));
}

AssetBundleConfig BuildCatalogue(const AssetSet& assets, const std::vector<BundlePlan>& plans) {
    // Every asset's bundle needs a plan here, since the lookup below throws for an unknown one.
    std::map<std::string, const BundlePlan*> planOf;
    for (const BundlePlan& plan : plans) planOf[plan.name] = &plan;
    AssetBundleConfig config;
    std::map<uint32_t, std::string> keyOfCrc;
    for (const ContentAsset* asset : assets.All()) {
        ABBase row;
        row.Path = asset->key;
        // The CRC is taken from the key, while AssetName comes from the entry, which may carry an
        // extension the key lacks.
        row.Crc = CRC32::GetCRC32(asset->key);
        row.ABName = asset->bundle;
        row.AssetName = engine::asset_path::AssetNameOf(asset->entry);
        // Each row carries the full list, indirect dependencies included, because the game opens
        // just the bundles listed.
        row.ABDependance = planOf.at(asset->bundle)->dependencies;
        // The game finds assets by CRC alone: two keys with one CRC would shadow each other.
        if (auto [it, fresh] = keyOfCrc.emplace(row.Crc, asset->key); !fresh)
            throw ContentError(asset->origin + ": the asset keys '" + it->second + "' and '" + asset->key +
                               "' have the same CRC " + std::to_string(row.Crc) + "; rename one");
        config.ABList.push_back(std::move(row));
    }
    return config;
}

// The content being compiled, step by step.
struct Build {
    // A reference into the caller's options, as notes is into the result: a Build must not outlive
    // either.
    const fs::path& contentDir;
    Manifest manifest;
    std::map<std::string, std::string> generators;  // generator -> the bundle that lists it
    AssetSet assets;
    std::vector<std::string>& notes;
    std::string pendingMaps;  // an optional map folder that does not exist yet: the generator has not run
    std::optional<MaterialData> table;
    std::map<std::string, MapData> maps;  // every checked map by key
    std::optional<LevelCatalogue> catalogue;

    bool Listed(const char* generator) const { return generators.count(generator) > 0; }
    // Throws for a generator that no bundle lists, so callers ask Listed first.
    const std::string& BundleOf(const char* generator) const { return generators.at(generator); }
    const MaterialData* Table() const { return table ? &*table : nullptr; }

    // AddSourceAssets is called from within the condition for its effect on the set; a false
    // result is remembered only for a spec with the "map" check. AddLevels later reads pendingMaps
    // to tell a map folder still to come from a map that is really missing.
    void AddSources() {
        for (const BundleSpec& bundle : manifest.bundles)
            for (const AssetSpec& spec : bundle.assets)
                if (spec.kind != AssetSpec::Kind::Generate &&
                    !AddSourceAssets(contentDir, bundle, spec, assets, notes) && spec.check == "map")
                    pendingMaps = (contentDir / spec.source).string();
    }

    // The palette is read only if one of its three generators is listed, so a manifest without
    // them gets no note about a missing palette file.
    void AddColours() {
        if (!Listed("palette_materials") && !Listed("background_materials") && !Listed("material_table"))
            return;
        std::optional<Palette> palette = LoadPalette(contentDir, notes);
        if (!palette) return;
        if (Listed("palette_materials"))
            GeneratePaletteMaterials(*palette, BundleOf("palette_materials"), assets);
        if (Listed("background_materials"))
            GenerateBackgroundMaterials(*palette, BundleOf("background_materials"), assets);
        if (Listed("material_table")) GenerateMaterialTable(*palette, BundleOf("material_table"), assets);
    }

    // Runs after AddColours so that it finds the material table whether it was authored or
    // generated. Without a table, Table() is null and the maps are still parsed, but their colour
    // names are not checked.
    void CheckMaps() {
        if (const ContentAsset* asset = assets.Find(kMaterialTableKey))
            table = CheckMaterialTable(*asset, assets);
        for (const ContentAsset* asset : assets.All())
            if (asset->isMap) maps.emplace(asset->key, CheckMap(*asset, Table()));
    }

    // Needs the maps and table that CheckMaps left behind. It stops early, with the catalogue
    // unset, when no level generator is listed, the map folder is pending or levels.csv is
    // missing; WriteContactSheets is then skipped as well.
    void AddLevels() {
        if (!Listed("level_catalogue") && !Listed("thumbnails") && !Listed("booth_models")) return;
        if (!pendingMaps.empty()) {
            notes.push_back("the map folder " + pendingMaps +
                            " does not exist yet (the level generator writes it): no level catalogue or "
                            "thumbnails this build");
            return;
        }
        catalogue = LoadCatalogue(contentDir, notes);
        if (!catalogue) return;
        for (const LevelCatalogue::Level& level : catalogue->levels) {
            const std::string key = MapKey(level.details.FileName);
            const ContentAsset* map = assets.Find(key);
            if (!map)
                throw ContentError(catalogue->Where(level) + ": its map '" + key + "' (FileName '" +
                                   level.details.FileName + "') is in no bundle");
            // A level may name a map that was not marked isMap and so was not checked before.
            // Adding it here guarantees an entry for every level, which the generators below rely
            // on when they call maps.at.
            if (!maps.count(key)) maps.emplace(key, CheckMap(*map, Table()));
        }
        if (Listed("level_catalogue"))
            GenerateLevelCatalogue(*catalogue, BundleOf("level_catalogue"), assets);
        if (Listed("booth_models")) {
            // A missing table costs only the models; the level catalogue has been added by now and
            // the thumbnails still get their own note.
            if (table)
                GenerateBoothModels(*catalogue, maps, *table, BundleOf("booth_models"), assets);
            else
                notes.push_back("no material table: no showcase models this build");
        }
        if (!Listed("thumbnails")) return;
        if (table)
            GenerateThumbnails(*catalogue, maps, *table, BundleOf("thumbnails"), assets);
        else
            notes.push_back("no material table: no level thumbnails this build");
    }
};

// group-<N>.png per showcase group, the groups' thumbnails in catalogue order.
void WriteContactSheets(const LevelCatalogue& catalogue, const AssetSet& assets, const fs::path& folder) {
    // Levels whose thumbnail was not generated are left out, and a group with none gets no sheet.
    std::map<int, std::vector<std::string>> groups;
    for (const LevelCatalogue::Level& level : catalogue.levels)
        if (const ContentAsset* thumb = assets.Find(ThumbnailKey(level.details.PicName)))
            groups[level.group.Index].push_back(thumb->bytes);
    fs::create_directories(folder);
    for (const auto& [index, thumbs] : groups) {
        const fs::path file = folder / ("group-" + std::to_string(index) + ".png");
        std::ofstream f(file, std::ios::binary);
        const std::string png = RenderContactSheet(thumbs);
        f.write(png.data(), static_cast<std::streamsize>(png.size()));
        // The stream is tested only after the write, which covers a file that could not be opened
        // too.
        if (!f) throw ContentError(file.string() + ": cannot write the contact sheet");
    }
}

}  // namespace

CompileResult CompileContent(const CompileOptions& options) {
    CompileResult result;
    std::error_code ec;
    if (!fs::is_directory(options.contentDir, ec))
        throw ContentError(options.contentDir.string() + ": the content folder does not exist");
    // Filled by position, so these values must follow the field order of Build. The notes go in by
    // reference: what the steps add ends up in the result directly.
    Build build{options.contentDir,
                ReadManifest(options.contentDir / "bundles.json"),
                {},
                {},
                result.notes,
                {},
                {},
                {},
                {}};
    build.generators = GeneratorBundles(build.manifest);
    RegisterTemplateTypes();

    // Derived assets come after the authored ones, in the order they need each other.
    build.AddSources();
    build.AddColours();
    build.CheckMaps();
    build.AddLevels();

    // Load everything as the game will, recording the templates' reset state on the way.
    const Manifest& manifest = build.manifest;
    const std::vector<BundlePlan> plans = PlanBundles(manifest);
    // A manifest may leave out the built-in folder, and the empty path then stands for none; a
    // folder it does name has to exist.
    const fs::path builtin = manifest.builtin.empty() ? fs::path() : options.contentDir / manifest.builtin;
    if (!manifest.builtin.empty() && !fs::is_directory(builtin, ec))
        throw ContentError(manifest.file.string() + ": the built-in folder '" + builtin.string() +
                           "' does not exist");
    std::map<std::string, std::string> zips;
    {
        // Without a built-in folder the engine is still pointed away from its current one, so that
        // assets there cannot satisfy a reference from this content.
        BuiltinFolderScope scope(builtin.empty() ? options.contentDir / ".no-builtin-folder" : builtin);
        // Comes before baking and zipping so that the checks load the same sound bytes that are
        // written.
        if (options.oggSoundQuality >= 0.0) ReencodeSoundsAsOgg(build.assets, options.oggSoundQuality);
        BakeAndCheckBundles(plans, build.assets);
        // Zipped anew because baking has replaced the template bytes; the archives used inside
        // BakeAndCheckBundles hold the unbaked ones. These are the archives that get written.
        for (const BundlePlan& plan : plans) zips[plan.name] = BundleZip(plan.name, build.assets);
        CheckFinalBundles(plans, zips, build.assets);
        if (!builtin.empty()) CheckBuiltinFolder(builtin, plans, zips);
        // Done while the scope is still active, before the previous folder is put back.
        engine::ResourcesFolder::UnloadAll();
    }
    // A CRC clash throws here, still ahead of any output.
    const AssetBundleConfig config = BuildCatalogue(build.assets, plans);

    // Only now, with everything checked, is the data folder touched.
    OutputFolder out(options.outDir);
    for (const auto& [name, zip] : zips) out.Write(name, zip);
    out.Write(kCatalogueBundle, BuildZip({{kCatalogueEntry, BinarySerializeOption::ToBinary(config)}}));
    if (!builtin.empty()) out.CopyFolder(builtin, "builtin");
    out.Finish();

    // The sheets go to their own folder after the data is finished, reusing the thumbnail bytes
    // still held in the set.
    if (!options.sheetsDir.empty() && build.catalogue)
        WriteContactSheets(*build.catalogue, build.assets, options.sheetsDir);

    // Counts the manifest's bundles; the one holding the bundle catalogue is not included.
    result.bundles = plans.size();
    result.assets = build.assets.Size();
    result.filesWritten = out.WrittenCount();
    result.filesRemoved = out.RemovedCount();
    return result;
}

// Notes are printed only for a successful build, as they travel in the result and are lost when
// CompileContent throws. Both handlers print one line and fall through to exit code 1.
int RunContentCompiler(const CompileOptions& options, std::ostream& out, std::ostream& err) {
    try {
        CompileResult result = CompileContent(options);
        for (const std::string& note : result.notes) out << "cubefill-content: note: " << note << "\n";
        out << "cubefill-content: " << result.assets << " assets in " << result.bundles << " bundles, "
            << result.filesWritten << " files updated";
        if (result.filesRemoved > 0) out << ", " << result.filesRemoved << " removed";
        out << " in " << options.outDir.string() << "\n";
        return 0;
    } catch (const ContentError& e) {
        err << "cubefill-content: error: " << e.what() << "\n";
    } catch (const std::exception& e) {
        err << "cubefill-content: error: " << e.what() << "\n";
    }
    return 1;
}
