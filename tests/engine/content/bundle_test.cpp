// Content bundles: packing a folder, opening and loading asynchronously, unloading with and
// without the objects made from them, the cache, and archives that must be refused.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <zip.h>

#include <fstream>
#include <sstream>

#include "engine/content/bundle.h"
#include "engine/content/bundle_writer.h"
#include "engine/content/content_data.h"
#include "engine/content/text_asset.h"
#include "tests/engine/content/content_fixture.h"

namespace stage::testing {
namespace {

// Has one field of each kind the tests follow through a bundle: an asset, another object and a
// plain number. The default size of 1 differs from the 2 in kSnow, so reading 2 shows that the
// template's value was applied.
class Flake : public Component {
    STAGE_COMPONENT(Flake, Component)

  public:
    Ref<TextAsset> note;
    Ref<GameObject> partner;
    float size = 1;
};
STAGE_REGISTER(Flake) {
    type.Field("note", &Flake::note).Field("partner", &Flake::partner).Field("size", &Flake::size);
}

// The note is a path to another packed file, while the partner is an object path inside the
// template itself, from the root Snow to its child Drift.
constexpr const char* kSnow = R"({
  "kind": "template", "name": "Snow",
  "root": {"name": "Snow", "components": [{"type": "Flake", "fields": {"note": "notes/flake.txt", "partner": "Snow/Drift", "size": 2}}],
           "children": [{"name": "Drift"}]}
})";
constexpr const char* kMaterial =
    R"({"kind": "material", "name": "Glow", "shader": "Mobile/Particles/Additive",
                                     "colors": {"_TintColor": "#FFFFFF80"}})";

// Binary mode matters because the zip tests compare and patch exact byte offsets.
std::string ReadBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// A zip made with libzip from the given entries; names are written exactly as given.
std::string MakeZip(const ScratchFolder& folder,
                    const std::vector<std::pair<std::string, std::string>>& entries) {
    std::filesystem::path file = folder.path() / "made.zip";
    std::filesystem::remove(file);
    int error = 0;
    zip_t* archive = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    for (const auto& [name, bytes] : entries) {
        // The last argument, 0, leaves the bytes owned by the caller. libzip reads them only in
        // zip_close, so `entries` has to stay alive until then; the loop binds by reference and
        // makes no temporary copies.
        zip_source_t* source = zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
        zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_RAW);
    }
    // The archive is written to disk here, so the file can be read back only after this call.
    zip_close(archive);
    return ReadBytes(file);
}

// Offsets into the zip headers of the entry called `name`: the local header and the central
// directory record.
struct ZipHeaders {
    // Stays npos when no header with that name is found.
    std::size_t local = std::string::npos;
    std::size_t central = std::string::npos;
};
// Finds headers by searching for their signatures and comparing the names that follow. The name
// check also weeds out signature bytes that happen to occur inside packed data. If several headers
// match, the last one wins.
ZipHeaders FindHeaders(const std::string& zip, const std::string& name) {
    ZipHeaders found;
    auto nameAt = [&](std::size_t header, std::size_t lengthAt, std::size_t nameOffset) {
        // The name length is a 16-bit little-endian number: for "notes.txt" the bytes 09 00 give 9
        // | 0 << 8 = 9. The casts to unsigned char stop bytes above 0x7F from being sign-extended.
        auto length =
            static_cast<std::size_t>(static_cast<unsigned char>(zip[header + lengthAt]) |
                                     static_cast<unsigned char>(zip[header + lengthAt + 1]) << 8);
        return zip.compare(header + nameOffset, length, name) == 0 && length == name.size();
    };
    // In a local header the name length is at offset 26 and the name at 30.
    for (std::size_t at = zip.find("PK\x03\x04"); at != std::string::npos;
         at = zip.find("PK\x03\x04", at + 4))
        if (nameAt(at, 26, 30)) found.local = at;
    // A central directory record has more fixed fields, which puts the name length at 28 and the
    // name at 46.
    for (std::size_t at = zip.find("PK\x01\x02"); at != std::string::npos;
         at = zip.find("PK\x01\x02", at + 4))
        if (nameAt(at, 28, 46)) found.central = at;
    return found;
}
// Writes the lowest byte first, as zip does: 1000, or 0x3E8, becomes E8 03 00 00. The four bytes
// are overwritten in place, so no other offset moves.
void Put32(std::string& zip, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) zip[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// Packs a small folder anew for every test, so a test may add files to packFolder and pack again
// without affecting the others.
class BundleTest : public ContentTest {
  protected:
    void SetUp() override {
        ScratchFolder& source = packFolder;
        source.Write("templates/snow.json", kSnow);
        source.Write("notes/flake.txt", "six sides");
        source.Write("materials/glow.json", kMaterial);
        // A name starting with a dot, which the packer is expected to report as skipped.
        source.Write(".secret", "not packed");
        // The bundle is written to the fixture's folder, not to the one being packed, so it cannot
        // become part of its own input.
        bundleFile = folder.path() / "snow.bundle";
        report = PackBundle(source.path(), bundleFile);
    }
    // The cache is shared by the whole process, so clearing it keeps a bundle opened in one test
    // from being handed to the next.
    void TearDown() override { BundleCache::Main().Clear(); }

    // Runs frames until the operation finishes and returns its result. It uses EXPECT because
    // ASSERT returns without a value, which a function returning T cannot do.
    template <class T>
    T Await(AsyncResult<T> operation) {
        FramesUntilDone(operation);
        EXPECT_TRUE(operation.isDone());
        EXPECT_FALSE(operation.failed()) << operation.error();
        return operation.result();
    }

    ScratchFolder packFolder;
    std::filesystem::path bundleFile;
    PackReport report;
};

TEST_F(BundleTest, PackListsTheTemplatesAndLeavesHiddenFilesOut) {
    // A pack without a name of its own is named after its folder.
    EXPECT_EQ(report.name, packFolder.path().filename().string());
    EXPECT_THAT(report.templates, ::testing::ElementsAre(std::pair<std::string, std::string>(
                                      "Snow", "templates/snow.json")));
    // The order of entries is left open, and the list holds just the source files, with no
    // manifest among them.
    EXPECT_THAT(report.entries,
                ::testing::UnorderedElementsAre("templates/snow.json", "notes/flake.txt",
                                                "materials/glow.json"));
    EXPECT_THAT(report.skipped, ::testing::ElementsAre(".secret"));
    EXPECT_GT(report.bytes, 0u);
}

TEST_F(BundleTest, AsyncTemplateInstantiatesAndEverythingReadsEmptyAfterUnloadWithObjects) {
    Ref<Bundle> bundle = Await(Bundle::OpenAsync(bundleFile));
    ASSERT_TRUE(IsAlive(bundle));
    EXPECT_THAT(bundle->templateNames(), ::testing::ElementsAre("Snow"));
    Ref<Template> snow = Await(bundle->LoadTemplateAsync("Snow"));
    ASSERT_TRUE(IsAlive(snow));

    GameObject& parent = GameObject::Create("Parent");
    GameObject& made = snow->Instantiate(&parent);
    // A Ref can be asked whether its object is gone. The plain reference `made` and the pointer
    // `flake` must not be touched after Unload(true).
    Ref<GameObject> madeRef(made);
    auto* flake = made.GetComponent<Flake>();
    Ref<TextAsset> note = flake->note;
    EXPECT_EQ(note->text(), "six sides");
    // The partner is the child of this instance, not the one in the template it was made from.
    EXPECT_EQ(flake->partner.Get(), made.Find("Drift"));
    EXPECT_EQ(made.parent(), &parent);

    // Passing true also destroys the objects made from the bundle. The parent was created by the
    // test, so it survives and merely loses its child.
    bundle->Unload(true);
    EXPECT_TRUE(bundle.IsEmpty());
    EXPECT_TRUE(snow.IsEmpty());
    EXPECT_TRUE(madeRef.IsEmpty());
    EXPECT_TRUE(note.IsEmpty());
    EXPECT_EQ(parent.childCount(), 0u);
}

TEST_F(BundleTest, UnloadWithoutObjectsKeepsThemButTheirAssetsReadEmpty) {
    Ref<Bundle> bundle = Bundle::Open(bundleFile);
    Ref<Template> snow = bundle->LoadTemplate("Snow");
    GameObject& made = snow->Instantiate();
    Ref<TextAsset> note = made.GetComponent<Flake>()->note;
    // Passing false spares the instance, but the bundle, its template and the text asset still go.
    bundle->Unload(false);
    EXPECT_TRUE(bundle.IsEmpty());
    EXPECT_TRUE(snow.IsEmpty());
    EXPECT_TRUE(note.IsEmpty());
    // Plain values live in the component and outlast the bundle, whereas following the asset
    // reference throws.
    EXPECT_EQ(made.GetComponent<Flake>()->size, 2);
    EXPECT_THROW(made.GetComponent<Flake>()->note->text(), MissingReference);
}

TEST_F(BundleTest, ListsItsMaterials) {
    Ref<Bundle> bundle = Bundle::Open(bundleFile);
    // Selects by type, so the template and the text file in the same bundle are not counted.
    auto materials = bundle->LoadAllAssets<MaterialDescription>();
    ASSERT_EQ(materials.size(), 1u);
    EXPECT_EQ(materials[0]->name(), "Glow");
    EXPECT_EQ(materials[0]->data().shader, "Mobile/Particles/Additive");
    // The colour's last two hex digits are alpha, which stays in the lowest byte: #FFFFFF80
    // becomes 0xFFFFFF80.
    EXPECT_EQ(materials[0]->data().colors.at("_TintColor").ToRgba32(), 0xFFFFFF80u);
}

TEST_F(BundleTest, OpeningTwiceSharesAndClearingTheCacheKeepsTheFile) {
    Ref<Bundle> first = Bundle::Open(bundleFile);
    EXPECT_EQ(Bundle::Open(bundleFile), first);
    // The asynchronous route uses the same cache, so it also yields the bundle that is already
    // open.
    EXPECT_EQ(Await(Bundle::OpenAsync(bundleFile)), first);
    // Clearing unloads the bundle even though `first` still refers to it; the file on disk is
    // untouched.
    BundleCache::Main().Clear();
    EXPECT_TRUE(first.IsEmpty());
    EXPECT_TRUE(std::filesystem::exists(bundleFile));
    Ref<Bundle> again = Bundle::Open(bundleFile);
    EXPECT_TRUE(IsAlive(again));
    // Opening after the clear makes a new bundle and does not revive the old reference.
    EXPECT_NE(again, first);
}

TEST_F(BundleTest, AMissingTemplateOrFileFailsWithAClearMessage) {
    Ref<Bundle> bundle = Bundle::Open(bundleFile);
    // Asynchronous failures do not throw here: the operation still completes, and carries the
    // message in error().
    auto missing = bundle->LoadTemplateAsync("Rain");
    FramesUntilDone(missing);
    ASSERT_TRUE(missing.failed());
    EXPECT_THAT(missing.error(), ::testing::HasSubstr("holds no template named 'Rain'"));

    auto noFile = Bundle::OpenAsync(folder.path() / "absent.bundle");
    FramesUntilDone(noFile);
    ASSERT_TRUE(noFile.failed());
    EXPECT_THAT(noFile.error(), ::testing::HasSubstr("absent.bundle"));
}

TEST_F(BundleTest, PackRefusesATemplateThatDoesNotLoadAndWritesNothing) {
    // The broken template joins the good ones from SetUp, so one bad file is enough to refuse the
    // whole pack.
    packFolder.Write(
        "templates/broken.json",
        R"({"kind": "template", "root": {"name": "B", "components": [{"type": "Unheard"}]}})");
    std::filesystem::path target = folder.path() / "broken.bundle";
    try {
        PackBundle(packFolder.path(), target);
        FAIL() << "packed";
    } catch (const ContentError& e) {
        EXPECT_THAT(e.what(), ::testing::HasSubstr("templates/broken.json"));
        // The message has to name both the file and the cause, since a pack may hold many
        // templates.
        EXPECT_THAT(e.what(), ::testing::HasSubstr("unknown component type 'Unheard'"));
    }
    // Neither the target nor a partly written file, recognised by ".part-" in its name, may be
    // left behind.
    EXPECT_FALSE(std::filesystem::exists(target));
    for (auto& entry : std::filesystem::directory_iterator(folder.path()))
        EXPECT_EQ(entry.path().string().find(".part-"), std::string::npos) << entry.path();
}

TEST_F(BundleTest, PathsItLacksComeFromTheApplicationsContentAsItIsNow) {
    auto mainContent = [](const ScratchFolder& folder) {
        AssetDatabase::Main().UseSource(std::make_shared<DirectorySource>(folder.path()));
    };
    ScratchFolder first;
    first.Write("notes/shared.txt", "first");
    // The application's content is in place before packing, because packing loads the template and
    // its note lies outside the pack.
    mainContent(first);
    ScratchFolder pack;
    pack.Write("templates/sign.json", R"({"kind": "template", "name": "Sign",
        "root": {"name": "Sign", "components": [{"type": "Flake", "fields": {"note": "notes/shared.txt"}}]}})");
    std::filesystem::path file = folder.path() / "sign.bundle";
    PackBundle(pack.path(), file);
    Ref<Bundle> bundle = Bundle::Open(file);

    // The application's content is replaced (what it had loaded is freed) while the bundle is
    // open.
    ScratchFolder second;
    second.Write("notes/shared.txt", "second");
    mainContent(second);
    // The template is loaded only after the switch. Reading "second" shows that the fallback looks
    // at the current content, not at what was there when the bundle was opened.
    Ref<Template> sign = bundle->LoadTemplate("Sign");
    EXPECT_EQ(sign->root().GetComponent<Flake>()->note->text(), "second");
}

// One archive that must be refused. `make` runs inside the test, where the fixture's folder
// exists, and `expected` is a part of the error message. The label becomes part of the test's
// name, so it may hold only letters, digits and underscores.
struct HostileZip {
    const char* label;
    std::function<std::string(const ScratchFolder&)> make;
    ZipLimits limits;
    const char* expected;
};
// GoogleTest finds this by argument-dependent lookup and prints the label in place of the struct's
// raw bytes.
void PrintTo(const HostileZip& zip, std::ostream* out) {
    *out << zip.label;
}

// A valid manifest with no templates, so that in the cases using it the refusal comes from
// something else.
const std::string kManifest = R"({"kind": "bundle", "templates": {}})";

// Tight limits let the size cases work with tiny archives. Cases that pass {} run with the default
// limits.
ZipLimits Small(std::size_t entries, std::uint64_t entryBytes, std::uint64_t totalBytes) {
    ZipLimits limits;
    limits.maxEntries = entries;
    limits.maxEntryBytes = entryBytes;
    limits.maxTotalBytes = totalBytes;
    return limits;
}

class HostileZipTest : public ContentTest, public ::testing::WithParamInterface<HostileZip> {};

TEST_P(HostileZipTest, IsRefusedWithAClearMessage) {
    std::string bytes = GetParam().make(folder);
    try {
        // FromBytes takes the archive from memory, so the name passed here is the only source for
        // the one the message must contain.
        Bundle::FromBytes(bytes, "hostile.bundle", GetParam().limits);
        FAIL() << "the archive was accepted";
    } catch (const ContentError& e) {
        EXPECT_THAT(e.what(), ::testing::HasSubstr("hostile.bundle"));
        EXPECT_THAT(e.what(), ::testing::HasSubstr(GetParam().expected));
    }
    // Nothing was created from an entry name.
    EXPECT_FALSE(std::filesystem::exists(folder.path().parent_path() / "evil.json"));
    // A relative name could also have landed in the working directory, so that is checked as well.
    EXPECT_FALSE(std::filesystem::exists("evil.json"));
}

// Each case aims at a single rule and expects the message for that rule, so an archive refused for
// another reason fails the test.
INSTANTIATE_TEST_SUITE_P(
    Archives, HostileZipTest,
    ::testing::Values(
        HostileZip{"random_bytes",
                   [](const ScratchFolder&) { return std::string(3000, '\x5a'); },
                   {},
                   "not a readable zip archive"},
        HostileZip{"truncated",
                   [](const ScratchFolder& f) {
                       std::string zip = MakeZip(
                           f, {{"manifest.json", kManifest}, {"a.txt", std::string(5000, 'a')}});
                       // A zip's directory sits at its end, so cutting off the second half removes
                       // what a reader needs first.
                       return zip.substr(0, zip.size() / 2);
                   },
                   {},
                   "not a readable zip archive"},
        HostileZip{"parent_path",
                   [](const ScratchFolder& f) {
                       return MakeZip(f, {{"manifest.json", kManifest}, {"../evil.json", "{}"}});
                   },
                   {},
                   "entry '../evil.json': content path '../evil.json' climbs out of its folder"},
        HostileZip{"nested_parent_path",
                   [](const ScratchFolder& f) {
                       // Goes one folder down and two up, so it ends outside although it does not
                       // start with "..".
                       return MakeZip(
                           f, {{"manifest.json", kManifest}, {"templates/../../evil.json", "{}"}});
                   },
                   {},
                   "climbs out of its folder"},
        HostileZip{"absolute_path",
                   [](const ScratchFolder& f) {
                       return MakeZip(f, {{"manifest.json", kManifest}, {"/tmp/evil.json", "{}"}});
                   },
                   {},
                   "entry '/tmp/evil.json': content path '/tmp/evil.json' is absolute"},
        HostileZip{"backslash_path",
                   [](const ScratchFolder& f) {
                       // Only some systems treat a backslash as a separator; the character is
                       // refused outright, so the outcome does not depend on the platform.
                       return MakeZip(f, {{"manifest.json", kManifest}, {"..\\evil.json", "{}"}});
                   },
                   {},
                   "holds a character that paths may not"},
        HostileZip{"unnormal_duplicate",
                   [](const ScratchFolder& f) {
                       // Once normalised, both names mean a/b.txt, so accepting them would give
                       // two entries for one path.
                       return MakeZip(
                           f, {{"manifest.json", kManifest}, {"a/b.txt", "1"}, {"a/./b.txt", "2"}});
                   },
                   {},
                   "entry 'a/./b.txt': the name is not a plain relative path"},
        HostileZip{"huge_ratio",
                   [](const ScratchFolder& f) {
                       // 4 MiB of zeros deflates to a few kilobytes, so it is the compression
                       // ratio that is refused here.
                       return MakeZip(f, {{"manifest.json", kManifest},
                                          {"zeros.bin", std::string(4u << 20, '\0')}});
                   },
                   {},
                   "entry 'zeros.bin': it is compressed"},
        HostileZip{"too_many_entries",
                   [](const ScratchFolder& f) {
                       // The manifest counts too: with three more files that makes 4 entries
                       // against a limit of 3.
                       return MakeZip(
                           f, {{"manifest.json", kManifest}, {"1", "1"}, {"2", "2"}, {"3", "3"}});
                   },
                   Small(3, 1000, 10000), "it has 4 entries; at most 3 are allowed"},
        HostileZip{"entry_too_large",
                   [](const ScratchFolder& f) {
                       // 2000 bytes exceeds the limit for one entry but stays far below the total
                       // of 100000.
                       return MakeZip(
                           f, {{"manifest.json", kManifest}, {"big.txt", std::string(2000, 'b')}});
                   },
                   Small(10, 1000, 100000),
                   "entry 'big.txt': it unpacks to 2000 bytes; at most 1000 are allowed"},
        HostileZip{"total_too_large",
                   [](const ScratchFolder& f) {
                       // Each file's 900 bytes passes the limit of 1000, but together they reach
                       // 1800, over the total of 1500.
                       return MakeZip(f, {{"manifest.json", kManifest},
                                          {"a.txt", std::string(900, 'a')},
                                          {"b.txt", std::string(900, 'b')}});
                   },
                   Small(10, 1000, 1500), "its entries unpack to more than"},
        HostileZip{
            "corrupt_entry_data",
            [](const ScratchFolder& f) {
                // Numbered lines give text that varies, so its packed form is long enough to have
                // a byte at the offset changed below.
                std::string text;
                for (int i = 0; i < 400; ++i) text += "line " + std::to_string(i) + "\n";
                std::string zip = MakeZip(f, {{"notes.txt", text}, {"manifest.json", kManifest}});
                ZipHeaders headers = FindHeaders(zip, "notes.txt");
                // 30 is the fixed part of the local header and 9 the length of "notes.txt"; 40
                // more goes well into the data. XOR with a non-zero value is certain to change the
                // byte.
                zip[headers.local + 30 + 9 + 40] ^= 0x5A;  // a byte inside the packed data
                return zip;
            },
            {},
            "entry 'notes.txt': cannot be unpacked"},
        HostileZip{"understated_size",
                   [](const ScratchFolder& f) {
                       // Declares 1000 bytes, so neither the size nor the ratio limit stops it;
                       // it really unpacks to 4 MB of zeros.
                       std::string zip = MakeZip(f, {{"zeros.bin", std::string(4u << 20, '\0')},
                                                     {"manifest.json", kManifest}});
                       ZipHeaders headers = FindHeaders(zip, "zeros.bin");
                       // The unpacked size is stored twice, at offset 22 in the local header and
                       // at 24 in the central record. Both are changed so that they agree, leaving
                       // only the actual unpacking to expose the lie.
                       Put32(zip, headers.local + 22, 1000);
                       Put32(zip, headers.central + 24, 1000);
                       return zip;
                   },
                   {},
                   "entry 'zeros.bin': it does not unpack to the size it declares"},
        HostileZip{"no_manifest",
                   [](const ScratchFolder& f) {
                       return MakeZip(f, {{"a.txt", "a"}});
                   },
                   {},
                   "it has no manifest.json"},
        HostileZip{
            "manifest_names_missing_entry",
            [](const ScratchFolder& f) {
                // The manifest itself is well formed; the fault lies in its pointing to a file the
                // archive does not hold.
                return MakeZip(
                    f, {{"manifest.json",
                         R"({"kind": "bundle", "templates": {"Snow": "templates/snow.json"}})"}});
            },
            {},
            "templates.Snow: the bundle has no entry 'templates/snow.json'"},
        HostileZip{"manifest_not_json",
                   [](const ScratchFolder& f) {
                       // The key has no quotes, which JSON requires.
                       return MakeZip(f, {{"manifest.json", "{kind: bundle"}});
                   },
                   {},
                   "manifest.json: not valid JSON at line 1"},
        // Good syntax, but a number no double holds: still refused as bad JSON, by name.
        HostileZip{
            "manifest_number_overflow",
            [](const ScratchFolder& f) {
                // The largest double is about 1.8e308, so 1e309 is out of range.
                return MakeZip(f, {{"manifest.json", R"({"kind": "bundle", "name": 1e309})"}});
            },
            {},
            "manifest.json: not valid JSON: number overflow"}),
    [](const ::testing::TestParamInfo<HostileZip>& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace stage::testing
