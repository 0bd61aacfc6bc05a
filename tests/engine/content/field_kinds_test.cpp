// Every kind of field that content can set, read from a template into a live component;
// references inside and outside a tree; and the problems a broken file reports.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/content/event_binding.h"
#include "engine/content/field_codecs.h"
#include "engine/content/object_tree_reader.h"
#include "engine/content/settings_asset.h"
#include "engine/content/template.h"
#include "engine/content/text_asset.h"
#include "tests/engine/content/content_fixture.h"

namespace stage::testing {
namespace {

// Content may give a Shape by its registered name or by its number, so the explicit values are
// part of what the tests check: "byValue": 1 reads as Square, and the list ["S", 2] as Square,
// Landscape. Renumbering also changes the expected error text "P (0), S (1), L (2)".
enum class Shape { Portrait = 0, Square = 1, Landscape = 2 };

// A plain struct that content reads as a nested record. A record may leave members out: the
// "entries" list gives one with only an id and one with only a name. The owner handle is here to
// show that references inside a record are resolved and moved to the instantiated copies like
// those held directly by a component.
struct Entry {
    int id = 0;
    std::string name;
    std::vector<float> weights;
    Ref<GameObject> owner;
};

// The component the templates fill in, with fields covering the different kinds of value. It sits
// on both Root and Button in kEveryKind, so a handle to an AllKinds can point at another object's
// component or back at its own.
class AllKinds : public Component {
    STAGE_COMPONENT(AllKinds, Component)

  public:
    float number = 0;
    double precise = 0;
    int whole = 0;
    bool flag = false;
    std::string text;
    Vector2 v2;
    Vector3 v3;
    Vector4 v4;
    Color tint;
    Color hexTint;
    Rect area;
    // Both shapes start as Portrait while the file asks for Landscape and Square, so a field that
    // was silently skipped would fail its check.
    Shape byName = Shape::Portrait;
    Shape byValue = Shape::Portrait;
    Ref<GameObject> object;
    // Filled from a local id, "#3" in the file, where the other handles mostly use a path.
    Ref<AllKinds> byId;
    Ref<Transform> transformRef;
    // Declared as the base class, so the field type alone can't tell which component is meant; the
    // file uses the form with a "path" and a "component" name to pick the AllKinds on Button.
    Ref<Component> narrowed;
    // Accepts an asset of whatever type the path loads, unlike prefab and note, which refuse a
    // file of another type.
    Ref<Asset> anyAsset;
    Ref<Template> prefab;
    Ref<TextAsset> note;
    std::vector<int> wholes;
    // std::vector<bool> hands out proxies instead of bool references, so code that fills list
    // elements in place through a reference doesn't work for it; this field keeps that case
    // covered.
    std::vector<bool> flags;
    std::vector<std::string> texts;
    std::vector<Vector3> points;
    std::vector<Color> colors;
    std::vector<Shape> shapes;
    std::vector<Ref<GameObject>> objects;
    std::vector<Ref<AllKinds>> peers;
    Entry entry;
    std::vector<Entry> entries;
    EventBinding onClick;

    // Written by the operations below and not registered as fields, so content can't set them and
    // a changed value proves that an event call arrived.
    int pings = 0;
    float lastValue = 0;
    std::string said;
    void Ping() { ++pings; }
    void Value(float value) { lastValue = value; }
    void Say(std::string words) { said = words; }
};

// The strings are the names content uses, and the error messages quote them. A member without a
// line here is unknown to content and is refused with "'AllKinds' has no field". An operation has
// to be listed too, because an event binding finds its method by this name.
STAGE_REGISTER(AllKinds) {
    type.Field("number", &AllKinds::number)
        .Field("precise", &AllKinds::precise)
        .Field("whole", &AllKinds::whole)
        .Field("flag", &AllKinds::flag)
        .Field("text", &AllKinds::text)
        .Field("v2", &AllKinds::v2)
        .Field("v3", &AllKinds::v3)
        .Field("v4", &AllKinds::v4)
        .Field("tint", &AllKinds::tint)
        .Field("hexTint", &AllKinds::hexTint)
        .Field("area", &AllKinds::area)
        .Field("byName", &AllKinds::byName)
        .Field("byValue", &AllKinds::byValue)
        .Field("object", &AllKinds::object)
        .Field("byId", &AllKinds::byId)
        .Field("transformRef", &AllKinds::transformRef)
        .Field("narrowed", &AllKinds::narrowed)
        .Field("anyAsset", &AllKinds::anyAsset)
        .Field("prefab", &AllKinds::prefab)
        .Field("note", &AllKinds::note)
        .Field("wholes", &AllKinds::wholes)
        .Field("flags", &AllKinds::flags)
        .Field("texts", &AllKinds::texts)
        .Field("points", &AllKinds::points)
        .Field("colors", &AllKinds::colors)
        .Field("shapes", &AllKinds::shapes)
        .Field("objects", &AllKinds::objects)
        .Field("peers", &AllKinds::peers)
        .Field("entry", &AllKinds::entry)
        .Field("entries", &AllKinds::entries)
        .Field("onClick", &AllKinds::onClick)
        .Operation("Ping", &AllKinds::Ping)
        .Operation("Value", &AllKinds::Value)
        .Operation("Say", &AllKinds::Say);
}

// The lambda runs while the program's globals are initialised, so Shape and Entry can be read by
// the time a test loads a template. The bool exists only to give that call something to
// initialise.
const bool registered = [] {
    auto& codecs = FieldCodecs::Global();
    // The names differ from the enumerators on purpose: "L" can reach Landscape only through this
    // table, and a name outside it, such as "X", is refused with the list of known ones.
    codecs.RegisterEnum<Shape>(
        "Shape", {{"P", Shape::Portrait}, {"S", Shape::Square}, {"L", Shape::Landscape}});
    // Members not listed here are refused under the record's name, as "Entry has no member 'idd'"
    // in the broken files shows.
    codecs.RegisterRecord<Entry>("Entry")
        .Field("id", &Entry::id)
        .Field("name", &Entry::name)
        .Field("weights", &Entry::weights)
        .Field("owner", &Entry::owner);
    return true;
}();

// Objects and components share one set of local ids: 1 is the Root object, 2 its AllKinds and 3
// the AllKinds on Button. Paths begin with the root's own name. Root's fields point at Panel and
// Button, which come later in the text, so these references can be settled only once the whole
// tree is known. Several values take a short form on purpose: "v3" leaves out y, "tint" leaves out
// alpha, and 3.0 stands in a list of whole numbers.
constexpr const char* kEveryKind = R"({
  "kind": "template",
  "root": {
    "name": "Root", "id": 1,
    "components": [
      {"type": "AllKinds", "id": 2, "fields": {
        "number": 2.5, "precise": 0.125, "whole": -7, "flag": true, "text": "héllo",
        "v2": [1, 2], "v3": {"x": 1, "z": 3}, "v4": [1, 2, 3, 4],
        "tint": [1, 0.5, 0.25], "hexTint": "#FF000080", "area": {"x": 1, "y": 2, "width": 3, "height": 4},
        "byName": "L", "byValue": 1,
        "object": "Root/Panel/Button", "byId": "#3", "transformRef": "Root/Panel",
        "narrowed": {"path": "Root/Panel/Button", "component": "AllKinds"},
        "anyAsset": "notes/readme.txt", "prefab": "templates/small.json", "note": "notes/readme.txt",
        "wholes": [1, 2, 3.0], "flags": [true, false, true], "texts": ["a", "b"],
        "points": [[1, 2, 3], {"y": 5}], "colors": ["#00FF00", [0, 0, 1, 0.5]], "shapes": ["S", 2],
        "objects": ["Root", "Root/Panel", null], "peers": ["#3", {"id": 2}],
        "entry": {"id": 9, "name": "nine", "weights": [0.5, 1], "owner": "Root/Panel"},
        "entries": [{"id": 1}, {"name": "second"}],
        "onClick": [
          {"target": "Root/Panel/Button", "operation": "Ping"},
          {"target": "#1", "component": "AllKinds", "operation": "Say", "argument": "hi"},
          {"target": "Root", "operation": "Value"}
        ]
      }}
    ],
    "children": [
      {"name": "Panel", "components": [{"type": "Transform", "fields": {"localPosition": [0, 10, 0]}}],
       "children": [
         {"name": "Button", "active": false, "components": [{"type": "AllKinds", "id": 3, "fields": {"whole": 3}}]}
       ]}
    ]
  }
})";

// A template whose objects nest `depth` levels deep.
std::string NestedTemplate(int depth) {
    // The lengths of these pieces fix the column expected by the case "nesting_far_too_deep". This
    // opening is 29 characters and each wrapper below is 27. The document's brace is level 1 and
    // each wrapper opens two more, an object and a list, so the bracket of wrapper 512 opens level
    // 1025, at column 29 + 512 * 27 = 13853. Rewording either text moves that column.
    std::string json = R"({"kind": "template", "root": )";
    // Adds depth - 1 wrappers, and the leaf is the last level: a depth of 3 gives two wrappers and
    // a leaf, a depth of 1 the leaf alone. In JSON terms a depth of 300 is 1 + 2 * 299 + 1 = 600
    // levels, which is under the parser's 1024 but over the 256 objects the tree reader takes.
    for (int i = 1; i < depth; ++i) json += R"({"name": "n", "children": [)";
    json += R"({"name": "leaf"})";
    // Has to run as often as the loop above, closing one list and one object for each wrapper.
    for (int i = 1; i < depth; ++i) json += "]}";
    return json + "}";
}
// Deeper than the object tree reader takes, but within what the JSON parser takes.
const std::string kTooDeep = NestedTemplate(300);
// Deeper than the JSON parser takes: refused before it is a document.
const std::string kFarTooDeep = NestedTemplate(30000);

class FieldKindsTest : public ContentTest {
  protected:
    // every.json names the other two files by content path, so both must exist before a test loads
    // it. Nothing is loaded here, which leaves each test to start with an empty database.
    void SetUp() override {
        folder.Write("notes/readme.txt", "plain text");
        folder.Write("templates/small.json", R"({"kind": "template", "root": {"name": "Small"}})");
        folder.Write("templates/every.json", kEveryKind);
    }
};

// Loads kEveryKind, instantiates it and compares the live component with the file, field by field.
// A new kind of field needs a member, a registration line, a value in the file and a check here.
TEST_F(FieldKindsTest, EveryFieldKindReachesTheComponent) {
    auto prefab = database.Load<Template>("templates/every.json");
    GameObject& root = prefab->Instantiate();
    auto& k = *root.GetComponent<AllKinds>();
    // Find takes a path below the object it is called on, so "Root" is left out here though the
    // paths in the file start with it. Button is found even though it is inactive.
    GameObject* panel = root.Find("Panel");
    GameObject* button = root.Find("Panel/Button");
    // Stops the test before the next line follows a null pointer.
    ASSERT_TRUE(panel && button);
    auto* buttonKinds = button->GetComponent<AllKinds>();

    EXPECT_FLOAT_EQ(k.number, 2.5f);
    EXPECT_DOUBLE_EQ(k.precise, 0.125);
    EXPECT_EQ(k.whole, -7);
    EXPECT_TRUE(k.flag);
    EXPECT_EQ(k.text, "héllo");
    EXPECT_EQ(k.v2, Vector2(1, 2));
    // The y that the file leaves out reads as 0.
    EXPECT_EQ(k.v3, Vector3(1, 0, 3));
    EXPECT_EQ(k.v4, Vector4(1, 2, 3, 4));
    // Three numbers make an opaque colour: the missing alpha reads as 1.
    EXPECT_EQ(k.tint, Color(1, 0.5f, 0.25f, 1));
    // Compared in packed form, red first and alpha last, so the 0x80 of the text is checked
    // exactly and not as a rounded fraction.
    EXPECT_EQ(k.hexTint.ToRgba32(), 0xFF000080u);
    EXPECT_EQ(k.area, Rect(1, 2, 3, 4));
    EXPECT_EQ(k.byName, Shape::Landscape);
    EXPECT_EQ(k.byValue, Shape::Square);

    // References inside the tree point at the instantiated copies, not at the template.
    EXPECT_EQ(k.object.Get(), button);
    EXPECT_EQ(k.byId.Get(), buttonKinds);
    EXPECT_EQ(k.transformRef.Get(), &panel->transform());
    EXPECT_EQ(k.narrowed.Get(), buttonKinds);
    // The text file has no place to state a name, so the asset is named after its file, without
    // the extension.
    EXPECT_EQ(k.anyAsset->name(), "readme");
    EXPECT_EQ(k.note->text(), "plain text");
    EXPECT_EQ(k.prefab->root().name(), "Small");

    EXPECT_THAT(k.wholes, ::testing::ElementsAre(1, 2, 3));
    EXPECT_THAT(k.flags, ::testing::ElementsAre(true, false, true));
    EXPECT_THAT(k.texts, ::testing::ElementsAre("a", "b"));
    EXPECT_THAT(k.points, ::testing::ElementsAre(Vector3(1, 2, 3), Vector3(0, 5, 0)));
    EXPECT_THAT(k.colors, ::testing::ElementsAre(Color(0, 1, 0, 1), Color(0, 0, 1, 0.5f)));
    EXPECT_THAT(k.shapes, ::testing::ElementsAre(Shape::Square, Shape::Landscape));
    ASSERT_EQ(k.objects.size(), 3u);
    EXPECT_EQ(k.objects[0].Get(), &root);
    EXPECT_EQ(k.objects[1].Get(), panel);
    // A null in the list keeps its place as an empty handle; dropping it would shift the entries
    // after it.
    EXPECT_TRUE(k.objects[2].IsEmpty());
    ASSERT_EQ(k.peers.size(), 2u);
    EXPECT_EQ(k.peers[0].Get(), buttonKinds);
    // The component's own id, written as {"id": 2}: the copy must point at itself, not at the
    // component in the template.
    EXPECT_EQ(k.peers[1].Get(), &k);

    EXPECT_EQ(k.entry.id, 9);
    EXPECT_EQ(k.entry.name, "nine");
    EXPECT_THAT(k.entry.weights, ::testing::ElementsAre(0.5f, 1.0f));
    EXPECT_EQ(k.entry.owner.Get(), panel);
    ASSERT_EQ(k.entries.size(), 2u);
    EXPECT_EQ(k.entries[0].id, 1);
    EXPECT_EQ(k.entries[1].name, "second");

    // Fields set through the transform entry, the active flag and a second component.
    EXPECT_EQ(panel->transform().localPosition(), Vector3(0, 10, 0));
    EXPECT_FALSE(button->activeSelf());
    EXPECT_EQ(buttonKinds->whole, 3);

    // The event binding calls by name: a plain call, a constant text, and the event's value.
    k.onClick.Invoke(0.75f);
    // This binding names no component, so the operation is found on the target object's AllKinds,
    // and it runs although Button is inactive.
    EXPECT_EQ(buttonKinds->pings, 1);
    EXPECT_EQ(k.said, "hi");
    // The file gives this call no argument, so it receives the value passed to Invoke.
    EXPECT_FLOAT_EQ(k.lastValue, 0.75f);
}

// A component class that is never registered: its handles are nothing content can set.
class NeverRegistered : public Component {};

// STAGE_REGISTER(AllKinds) alone declares Ref<AllKinds> and lists of them (byId and peers
// above read through these codecs); a handle no registration declares has none.
TEST(FieldCodecsTest, TheRegistrationDeclaresTheHandleTypesOfItsClass) {
    auto& codecs = FieldCodecs::Global();
    // The lookup is by exact type, and a handle and a list of handles are separate entries, so
    // both are checked.
    const FieldCodec* single = codecs.Find(typeid(Ref<AllKinds>));
    const FieldCodec* list = codecs.Find(typeid(std::vector<Ref<AllKinds>>));
    ASSERT_NE(single, nullptr);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(single->name, "reference to a AllKinds");
    EXPECT_EQ(list->name, "list of reference to a AllKinds");
    // An unknown type gives null, not an exception, so a caller has to test the result.
    EXPECT_EQ(codecs.Find(typeid(Ref<NeverRegistered>)), nullptr);
    EXPECT_EQ(codecs.Find(typeid(std::vector<Ref<NeverRegistered>>)), nullptr);
}

// The template's tree is real objects and components that are never awakened; only the copies made
// from it are. The second check on the original catches an Instantiate that wakes its source along
// with the copy.
TEST_F(FieldKindsTest, TheTemplateItselfStaysInert) {
    auto prefab = database.Load<Template>("templates/every.json");
    auto* original = prefab->root().GetComponent<AllKinds>();
    EXPECT_FALSE(original->isAwake());
    GameObject& made = prefab->Instantiate();
    EXPECT_TRUE(made.GetComponent<AllKinds>()->isAwake());
    EXPECT_FALSE(original->isAwake());
    // The template's own handles still point into its own tree after a copy was made, so the
    // copy's handles were redirected without touching the source.
    EXPECT_EQ(original->object.Get(), prefab->root().Find("Panel/Button"));
}

TEST_F(FieldKindsTest, AReferenceToADestroyedObjectReadsEmpty) {
    auto prefab = database.Load<Template>("templates/every.json");
    GameObject& root = prefab->Instantiate();
    auto& k = *root.GetComponent<AllKinds>();
    ASSERT_TRUE(IsAlive(k.object));
    // Takes the AllKinds on Button with it, which is why the handles to that component, byId and
    // peers[0], empty along with the handle to the object.
    Engine::Destroy(*root.Find("Panel/Button"));
    EXPECT_TRUE(IsAlive(k.object)) << "Destroy takes effect at the end of the frame";
    Frames(1);
    EXPECT_TRUE(k.object.IsEmpty());
    EXPECT_TRUE(k.byId.IsEmpty());
    EXPECT_TRUE(k.peers[0].IsEmpty());
    // Following an empty handle throws, so a stale reference shows up as an error and not as a
    // read of freed memory.
    EXPECT_THROW(k.object->name(), MissingReference);
    // A binding whose target is gone logs and goes on with the other calls.
    k.onClick.Invoke(1.0f);
    EXPECT_TRUE(log.Contains("target object is gone"));
    // Say is the second call of the binding and its target is still alive; it runs after the first
    // call, to Button, was logged and skipped.
    EXPECT_EQ(k.said, "hi");
}

// Checks the last depth that is accepted; the broken file "nesting_too_deep" covers a depth beyond
// it. Together they pin the limit from both sides.
TEST_F(FieldKindsTest, ObjectsMayNestUpToTheDepthLimit) {
    folder.Write("templates/deep.json", NestedTemplate(ObjectTreeReader::kMaxObjectDepth));
    auto deep = database.Load<Template>("templates/deep.json");
    const GameObject* object = &deep->root();
    // Starts at 1 because the root counts as a level; each step goes down the single child until
    // the leaf, which has none.
    int levels = 1;
    for (; object->childCount() > 0; ++levels) object = object->children().front();
    EXPECT_EQ(levels, ObjectTreeReader::kMaxObjectDepth);
    EXPECT_EQ(object->name(), "leaf");
}

TEST_F(FieldKindsTest, SameAssetIsLoadedOnceAndFreedWhenUnused) {
    auto prefab = database.Load<Template>("templates/every.json");
    EXPECT_EQ(database.Load("notes/readme.txt").get(),
              prefab->root().GetComponent<AllKinds>()->note.Get());
    // Paths are normalised before the lookup: a backslash and a leading "./" lead to the same
    // entry, so both calls return the same asset.
    EXPECT_EQ(database.Load("notes\\readme.txt"), database.Load("./notes/readme.txt"));
    GameObject& made = prefab->Instantiate();
    // These two handles only watch the assets and don't keep them loaded: they are still in scope
    // when the last UnloadUnused frees both.
    Ref<TextAsset> note = made.GetComponent<AllKinds>()->note;
    Ref<Template> small = made.GetComponent<AllKinds>()->prefab;
    // The shared pointer counts as a use, so it has to go before the template can be unloaded.
    prefab.reset();

    // A live object refers to the note and the small template; the big template is only
    // held by the database, so it goes.
    EXPECT_EQ(database.UnloadUnused(), 1u);
    EXPECT_FALSE(database.IsLoaded("templates/every.json"));
    EXPECT_TRUE(IsAlive(note));
    EXPECT_TRUE(IsAlive(small));

    // Immediate, so the references held by the object are gone before the next line without
    // running a frame.
    Engine::DestroyImmediate(made);
    // The note and the small template, now that no live object refers to them.
    EXPECT_EQ(database.UnloadUnused(), 2u);
    EXPECT_TRUE(note.IsEmpty());
    EXPECT_TRUE(small.IsEmpty());
    EXPECT_EQ(database.loadedCount(), 0u);
}

// One broken file and what its error must say. The label becomes part of the test's name, so it
// must be unique and use only letters, digits and underscores. The json pointer isn't owned: it
// must point at a literal or at a string that lives as long as the tests, as kTooDeep does.
struct BadFile {
    const char* label;
    const char* json;
    std::vector<const char*> expected;  // each must appear in the message
};
// GoogleTest finds this by its name and argument type and uses it to print the parameter; without
// it a failure would show the struct as raw bytes.
void PrintTo(const BadFile& file, std::ostream* out) {
    *out << file.label;
}

// Runs one test for each BadFile. The note is written so that "asset_of_wrong_type" fails because
// of its type and not because the file is missing; "nothing.txt" must stay unwritten for
// "missing_asset".
class BrokenFileTest : public ContentTest, public ::testing::WithParamInterface<BadFile> {
  protected:
    void SetUp() override { folder.Write("notes/readme.txt", "plain text"); }
};

TEST_P(BrokenFileTest, IsRefusedWithPathAndExpectation) {
    // The path is fixed because the cases depend on it: "self_reference" names this very file as
    // its prefab, and "syntax" expects the path in the message.
    folder.Write("templates/bad.json", GetParam().json);
    std::string message = LoadError("templates/bad.json");
    // LoadError returns an empty text when the file loads, so this separates a file that was
    // wrongly accepted from one refused with the wrong words.
    ASSERT_FALSE(message.empty()) << "the file loaded";
    for (const char* text : GetParam().expected) EXPECT_THAT(message, ::testing::HasSubstr(text));
}

// The expected texts are fragments, so a case pins the place and the reason but not the whole
// message. "wrong_types_all_reported" has one mistake in each of eight fields and expects "8
// problems", so adding a field there changes the count. The id in "local_id_too_long" has twenty
// nines, more than 64 bits hold, and must be reported with its digits as written. In
// "animator_problems" the key times go from 1 back to 0.5, hence the complaint about key 1,
// counted from 0.
INSTANTIATE_TEST_SUITE_P(
    Problems, BrokenFileTest,
    ::testing::Values(
        BadFile{"syntax",
                "{\"kind\": \"template\",\n \"root\": {\"name\": }}",
                {"templates/bad.json", "line 2"}},
        BadFile{
            "unknown_kind", R"({"kind": "tempalte"})", {"kind: expected a known kind", "template"}},
        BadFile{"unknown_component",
                R"({"kind": "template", "root": {"name": "R", "components": [{"type": "Nope"}]}})",
                {"root.components[0].type", "unknown component type 'Nope'"}},
        BadFile{
            "unknown_field",
            R"({"kind": "template", "root": {"name": "R", "components": [{"type": "AllKinds", "fields": {"nubmer": 1}}]}})",
            {"root.components[0].fields.nubmer", "'AllKinds' has no field 'nubmer'", "number"}},
        BadFile{
            "wrong_types_all_reported",
            R"({"kind": "template", "root": {"name": "R", "components": [{"type": "AllKinds", "fields": {
                   "number": "big", "whole": 1.5, "flag": 1, "v3": [1, 2], "tint": "#GG0000", "byName": "X",
                   "texts": "a", "entry": {"idd": 1}}}]}})",
            {"8 problems", "fields.number: expected a number, got a text",
             "fields.whole: expected a whole number", "fields.flag: expected true or false",
             "fields.v3: expected a Vector3", "fields.tint: expected a colour",
             "fields.byName: expected a Shape: one of P (0), S (1), L (2)",
             "fields.texts: expected a list of text",
             "fields.entry.idd: Entry has no member 'idd'"}},
        BadFile{
            "dangling_references",
            R"({"kind": "template", "root": {"name": "R", "components": [{"type": "AllKinds", "fields": {
                   "object": "R/Missing", "byId": "#42", "narrowed": {"path": "R", "component": "RectTransform"}}}]}})",
            {"fields.object: no object at the path 'R/Missing'",
             "fields.byId: no object or component has the local id 42",
             "fields.narrowed: 'R' has no RectTransform"}},
        BadFile{
            "local_id_too_long",
            R"({"kind": "template", "root": {"name": "R", "components": [{"type": "AllKinds", "fields": {
                   "byId": "#99999999999999999999"}}]}})",
            {"fields.byId: no object or component has the local id 99999999999999999999"}},
        BadFile{
            "missing_asset",
            R"({"kind": "template", "root": {"name": "R", "components": [{"type": "AllKinds", "fields": {"note": "nothing.txt"}}]}})",
            {"fields.note: 'nothing.txt' could not be loaded", "no such file"}},
        BadFile{
            "asset_of_wrong_type",
            R"({"kind": "template", "root": {"name": "R", "components": [{"type": "AllKinds", "fields": {"prefab": "notes/readme.txt"}}]}})",
            {"fields.prefab: 'notes/readme.txt' is a TextAsset, not a Template"}},
        BadFile{
            "self_reference",
            R"({"kind": "template", "root": {"name": "R", "components": [{"type": "AllKinds", "fields": {"prefab": "templates/bad.json"}}]}})",
            {"refers back to itself"}},
        BadFile{
            "duplicate_id_and_object_property",
            R"({"kind": "template", "root": {"name": "R", "id": 1, "colour": 2, "children": [{"id": 1}]}})",
            {"root.colour: an object has no property 'colour'",
             "root.children[0].id: local id 1 is used twice"}},
        BadFile{
            "escaping_path",
            R"({"kind": "template", "root": {"name": "R", "components": [{"type": "AllKinds", "fields": {"note": "../secret.txt"}}]}})",
            {"climbs out of its folder"}},
        BadFile{
            "material_problems",
            R"({"kind": "material", "colors": {"_Color": "red"}, "textures": {"_MainTex": 3}, "glow": 1})",
            {"a material needs a \"shader\" name", "colors._Color: expected a colour",
             "textures._MainTex: expected the content path of a texture",
             "glow: unknown property 'glow'"}},
        BadFile{
            "animator_problems",
            R"({"kind": "animator", "defaultState": "Open", "states": [{"name": "Closed", "curves": [
                   {"component": "CanvasGroup", "property": "alpha", "tangents": "wiggly", "keys": [[1, 0], [0.5, 1]]},
                   {"component": "CanvasGroup", "keys": []}]}]})",
            {"defaultState: no state is named 'Open'",
             "states[0].curves[0].tangents: expected a tangent kind: one of linear (0), smooth (1)",
             "states[0].curves[0].keys: key times must not decrease (key 1)",
             "states[0].curves[1]: a curve needs a \"component\" and a \"property\"",
             "states[0].curves[1]: a curve needs at least one key"}},
        BadFile{
            "sprite_sheet_problems",
            R"({"kind": "sprites", "pixelsPerUnit": 0, "sprites": [{"name": "play", "rect": [0, 0, 0, 16]}, {"rect": [0, 0, 8, 8]}]})",
            {"a sprite sheet needs a \"texture\"", "\"pixelsPerUnit\" must be above 0",
             "sprites[0]: a sprite's rect needs a size above 0",
             "sprites[1]: a sprite needs a \"name\""}},
        BadFile{"nesting_too_deep", kTooDeep.c_str(), {"objects nest deeper than 256 levels"}},
        BadFile{"nesting_far_too_deep",
                kFarTooDeep.c_str(),
                {"not valid JSON at line 1, column 13853: arrays and objects nested more than "
                 "1024 levels deep"}},
        BadFile{
            "binding_without_operation",
            R"({"kind": "template", "root": {"name": "R", "components": [{"type": "AllKinds", "fields": {"onClick": [{"target": "R"}]}}]}})",
            {"fields.onClick[0]: an event call needs an \"operation\""}}),
    [](const ::testing::TestParamInfo<BadFile>& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace stage::testing
