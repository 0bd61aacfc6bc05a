// Every registered component class, copied as Instantiate copies it: each registered field
// is set through its codec to a value that is not its default, and the copy must hold the
// same value, except fields wrapped in PerInstance, which a copy starts afresh. A class
// that hand-writes a copy constructor and forgets a field fails here.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/content/field_codecs.h"
#include "engine/content/read_context.h"
#include "engine/core/stage.h"
#include "tests/engine/content/content_fixture.h"

namespace stage::testing {
namespace {

// Where a test value's references point: no live object, but a handle that is not empty.
constexpr ObjectId kTarget{4242, 7};

bool IsHandle(const std::string& codecName) {
    return codecName.rfind("reference to ", 0) == 0;
}

// Values to try for a field whose codec is named `name`, most telling first; the first that
// reads without a problem and differs from the default is kept.
std::vector<Json> ValuesNamed(const std::string& name) {
    if (name == "bool") return {true, false};
    if (name == "whole number") return {7, 1};
    if (name == "number" || name == "MinMaxCurve") return {0.625, 2.5};
    if (name == "text") return {"copied", ""};
    if (name == "Vector2") return {Json::array({0.25, 0.5})};
    if (name == "Vector3") return {Json::array({0.25, 0.5, 0.75})};
    if (name == "Vector4" || name == "Rect") return {Json::array({0.25, 0.5, 0.75, 1.5})};
    if (name == "colour" || name == "gradient" || name == "MinMaxGradient")
        return {Json::array({0.25, 0.5, 0.75, 0.125}), "#000000"};
    if (name == "constant argument") return {"copied"};
    if (name == "curve") return {Json::array({Json::array({0, 0.25}), Json::array({1, 0.75})})};
    if (name == "event binding")
        return {Json::parse(R"([{"target": "Root", "operation": "Copied"}])")};
    // An object or a component by name; null (an empty handle) still makes a list or a
    // record of handles differ from the default by its length. Single asset handles: below.
    if (IsHandle(name)) return {"Root", nullptr};
    // Enums: by number, as every enum codec also reads them.
    return {1, 2, 0};
}

std::vector<Json> ValuesFor(std::type_index type, int depth = 0) {
    const FieldCodec* codec = FieldCodecs::Global().Find(type);
    if (!codec || depth > 4) return {};
    if (codec->record) {
        // Two whole records: every member at its first value, then at its second.
        std::vector<Json> records;
        for (std::size_t pick = 0; pick < 2; ++pick) {
            Json record = Json::object();
            for (const RecordField& member : codec->record->fields) {
                std::vector<Json> values = ValuesFor(member.type, depth + 1);
                if (!values.empty())
                    record[member.name] = values[std::min(pick, values.size() - 1)];
            }
            records.push_back(record);
        }
        return records;
    }
    if (codec->item != std::type_index(typeid(void))) {
        std::vector<Json> lists;
        for (const Json& item : ValuesFor(codec->item, depth + 1))
            lists.push_back(Json::array({item, item}));
        return lists;
    }
    return ValuesNamed(codec->name);
}

class ComponentCopyTest : public ContentTest {
  protected:
    // Sets `field` of `component` to the first value that reads cleanly and differs from
    // `fresh`'s; false when none does.
    bool SetToOtherThanDefault(Component& component, const Component& fresh, const FieldInfo& field,
                               const FieldCodec& codec) {
        for (const Json& value : ValuesFor(field.type)) {
            ReadContext context("copy test",
                                [&](const std::string& path) { return database.Load(path); });
            context.SetAcceptsObjectReferences(true);
            codec.read(value, field.address(component), context);
            for (auto& pending : context.TakePendingReferences()) pending.ref->Retarget(kTarget);
            if (!context.HasProblems() && Differs(component, fresh, field, codec)) return true;
        }
        // A handle to an asset: content would name a file of that kind; any target will do.
        if (IsHandle(codec.name)) {
            static_cast<RefBase*>(field.address(component))->Retarget(kTarget);
            return Differs(component, fresh, field, codec);
        }
        return false;
    }

    static bool Differs(Component& component, const Component& fresh, const FieldInfo& field,
                        const FieldCodec& codec) {
        return !codec.same(field.address(component), field.address(const_cast<Component&>(fresh)));
    }
};

TEST_F(ComponentCopyTest, ACopyHoldsEveryRegisteredFieldAndNoPerInstanceState) {
    std::size_t classes = 0;
    for (const TypeInfo* type : Registry::Global().All()) {
        if (!type->CanCreate()) continue;
        SCOPED_TRACE(type->name());
        std::unique_ptr<Component> original = type->Create();
        std::unique_ptr<Component> fresh = type->Create();
        std::vector<std::pair<const FieldInfo*, const FieldCodec*>> fields;
        for (const FieldInfo* field : type->AllFields()) {
            const FieldCodec* codec = FieldCodecs::Global().Find(field->type);
            if (!codec || !codec->same) {
                ADD_FAILURE() << type->name() << "." << field->name
                              << ": content cannot set or compare this field";
                continue;
            }
            if (!SetToOtherThanDefault(*original, *fresh, *field, *codec)) {
                ADD_FAILURE() << type->name() << "." << field->name << " (" << codec->name
                              << "): no test value differs from the default; add one above";
                continue;
            }
            fields.emplace_back(field, codec);
        }
        std::unique_ptr<Component> copy;
        try {
            copy = original->CloneComponent();
        } catch (const std::exception& e) {
            ADD_FAILURE() << type->name() << " cannot be copied: " << e.what();
            continue;
        }
        ++classes;
        for (auto [field, codec] : fields) {
            void* copied = field->address(*copy);
            if (field->perInstance) {
                EXPECT_TRUE(codec->same(copied, field->address(*fresh)))
                    << type->name() << "." << field->name
                    << " is per-instance state, but the copy took it over";
            } else {
                EXPECT_TRUE(codec->same(copied, field->address(*original)))
                    << type->name() << "." << field->name << " was not copied";
            }
        }
    }
    EXPECT_GT(classes, 50u) << "the registry should hold every component class of the app";
}

}  // namespace
}  // namespace stage::testing
