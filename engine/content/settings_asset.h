// stage — settings assets: typed records stored as content files.
//
// A settings asset is a data object whose values content makers set in a file and which
// never changes at run time, such as an application's ad identifiers or one entry of a
// built-in catalogue. Each class derives from SettingsAsset and is registered by name with
// its members, as records are (field_codecs.h):
//
//   struct AppSettings : stage::SettingsAsset { std::string bannerId; bool logging = false; };
//   stage::RegisterSettingsType<AppSettings>("AppSettings")
//       .Field("bannerId", &AppSettings::bannerId).Field("logging", &AppSettings::logging);
//
// Registering also lets components hold Ref<AppSettings> fields (and lists of them) set by
// content path. A file: {"kind": "settings", "type": "AppSettings", "fields": {...}}.
//
// Registration at start-up; assets are owned by shared_ptr, main thread.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

#include "engine/content/field_codecs.h"
#include "engine/core/asset.h"

namespace stage {

class SettingsAsset : public Asset {
  public:
    std::string_view TypeName() const override { return typeName_; }

  private:
    friend class SettingsTypes;
    std::string typeName_ = "SettingsAsset";
};

class SettingsTypes {
  public:
    struct Entry {
        std::function<std::shared_ptr<SettingsAsset>()> create;
        // The derived object, as the record's member accessors expect it.
        std::function<void*(SettingsAsset&)> address;
        std::shared_ptr<FieldCodecs::RecordFields> fields;
    };
    static SettingsTypes& Global();

    void Add(std::string name, Entry entry);
    const Entry* Find(const std::string& name) const;
    // Makes an asset of the registered type `name` and reads `fields` into it.
    std::shared_ptr<SettingsAsset> Read(const std::string& name, const Json& fields,
                                        ReadContext& context) const;

  private:
    std::unordered_map<std::string, Entry> types_;
};

template <class T>
RecordBuilder<T> RegisterSettingsType(std::string name) {
    static_assert(std::is_base_of_v<SettingsAsset, T>,
                  "a settings type derives from stage::SettingsAsset");
    auto fields = std::make_shared<FieldCodecs::RecordFields>();
    fields->name = name;
    SettingsTypes::Global().Add(
        name, {[] { return std::shared_ptr<SettingsAsset>(std::make_shared<T>()); },
               [](SettingsAsset& asset) -> void* { return static_cast<T*>(&asset); }, fields});
    FieldCodecs::Global().RegisterAssetRef<T>(name);
    return RecordBuilder<T>(fields);
}

}  // namespace stage
