/*
 * Keeps the table of settings types by name and builds an asset from a file's fields with the
 * matching entry.
 */
#include "engine/content/settings_asset.h"

namespace stage {

SettingsTypes& SettingsTypes::Global() {
    // Never deleted, so the table stays usable while other statics are destroyed.
    static SettingsTypes* types = new SettingsTypes();
    return *types;
}

void SettingsTypes::Add(std::string name, Entry entry) {
    // Adding a name again replaces its entry.
    types_[std::move(name)] = std::move(entry);
}

const SettingsTypes::Entry* SettingsTypes::Find(const std::string& name) const {
    auto found = types_.find(name);
    return found == types_.end() ? nullptr : &found->second;
}

std::shared_ptr<SettingsAsset> SettingsTypes::Read(const std::string& name, const Json& fields,
                                                   ReadContext& context) const {
    const Entry* entry = Find(name);
    if (!entry) {
        auto at = context.At("type");
        context.Problem("unknown settings type '" + name + "'");
        return nullptr;
    }
    std::shared_ptr<SettingsAsset> asset = entry->create();
    asset->typeName_ = name;
    // Must stay in scope during ReadRecord, so problems are reported under "fields". They do not
    // change the returned asset; callers check the context.
    auto at = context.At("fields");
    FieldCodecs::Global().ReadRecord(*entry->fields, fields, entry->address(*asset), context);
    return asset;
}

}  // namespace stage
