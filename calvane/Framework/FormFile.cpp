#include "FormFile.h"

#include <fstream>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>

#include "SysUtils.h"

namespace calvane {

using nlohmann::ordered_json;

namespace {

std::map<std::string, std::any>& Handlers() {
    static std::map<std::string, std::any> h;
    return h;
}

// Where a form-file error happened, for its message.
struct Place {
    const std::string& File;
    std::string Component;
    std::string Property;
    [[noreturn]] void Fail(const std::string& What) const {
        std::string msg = File + ": ";
        if (!Component.empty()) msg += "component " + Component + ": ";
        if (!Property.empty()) msg += "property " + Property + ": ";
        throw Exception(msg + What);
    }
};

std::string TypeName(TPropKind k) {
    switch (k) {
        case TPropKind::Bool: return "a Boolean";
        case TPropKind::Int: return "an integer";
        case TPropKind::String: return "a text";
        case TPropKind::Enum: return "an enumeration value name";
        case TPropKind::Strings: return "an array of texts";
        case TPropKind::Object: return "an object";
        case TPropKind::Event: return "a handler name";
    }
    return "a value";
}

TPropValue ToValue(const TPropInfo& p, const ordered_json& v, const Place& at) {
    auto wrong = [&]() { at.Fail("expected " + TypeName(p.Kind) + ", found " + v.dump()); };
    switch (p.Kind) {
        case TPropKind::Bool:
            if (!v.is_boolean()) wrong();
            return TPropValue(v.get<bool>());
        case TPropKind::Int:
            if (!v.is_number_integer()) wrong();
            return TPropValue(v.get<int64_t>());
        case TPropKind::String:
            if (!v.is_string()) wrong();
            return TPropValue(v.get<std::string>());
        case TPropKind::Enum: {
            if (!v.is_string()) wrong();
            const std::string name = v.get<std::string>();
            for (size_t i = 0; i < p.EnumNames.size(); ++i)
                if (p.EnumNames[i] == name) return TPropValue(int64_t(i));
            at.Fail("unknown value " + name);
        }
        case TPropKind::Strings: {
            if (!v.is_array()) wrong();
            std::vector<std::string> lines;
            for (const auto& e : v) {
                if (!e.is_string()) wrong();
                lines.push_back(e.get<std::string>());
            }
            return TPropValue(lines);
        }
        default: break;
    }
    at.Fail("expected " + TypeName(p.Kind));
}

void ReadProperties(TPersistent& Obj, TComponent* Comp, const ordered_json& props, Place at);

void ReadProperty(TPersistent& Obj, TComponent* Comp, const std::string& key, const ordered_json& v, Place at) {
    at.Property = at.Property.empty() ? key : at.Property + "." + key;
    const TPropInfo* p = Obj.ClassInfo().FindProp(key);
    if (!p) at.Fail("unknown property of class " + Obj.ClassName());
    if (p->Kind == TPropKind::Object) {
        if (!v.is_object()) at.Fail("expected an object, found " + v.dump());
        TPersistent* sub = p->GetObject(Obj);
        ReadProperties(*sub, nullptr, v, at);
        return;
    }
    if (p->Kind == TPropKind::Event) {
        if (!v.is_string()) at.Fail("expected a handler name, found " + v.dump());
        const std::string name = v.get<std::string>();
        auto it = Handlers().find(name);
        if (it == Handlers().end()) at.Fail("no handler registered under the name " + name);
        if (!p->BindEvent(Obj, it->second))
            at.Fail("handler " + name + " is not of the event type " + p->EventTypeName);
        if (Comp) Comp->SetEventBinding(p->Name, name);
        return;
    }
    p->Set(Obj, ToValue(*p, v, at));
}

void ReadProperties(TPersistent& Obj, TComponent* Comp, const ordered_json& props, Place at) {
    for (auto it = props.begin(); it != props.end(); ++it) ReadProperty(Obj, Comp, it.key(), it.value(), at);
}

void ReadComponents(TComponent& Owner, const ordered_json& list, const Place& at);

void ReadComponent(TComponent& Owner, const ordered_json& j, Place at) {
    if (!j.is_object()) at.Fail("a component must be an object");
    const std::string name = j.value("name", std::string());
    at.Component = name.empty() ? "(unnamed)" : name;
    if (!j.contains("class") || !j["class"].is_string()) at.Fail("no class given");
    const std::string cls = j["class"].get<std::string>();
    const TClassInfo* info = FindClass(cls);
    if (!info || !info->Creatable()) at.Fail("unknown class " + cls);
    TComponent* c = info->Create(&Owner);
    c->SetLoading(true);
    // The name goes first: renaming may set properties (a field's variable
    // name follows its component's name) that stored values then override.
    c->SetName(name);
    if (j.contains("properties")) ReadProperties(*c, c, j["properties"], at);
    if (j.contains("components")) ReadComponents(*c, j["components"], at);
}

void ReadComponents(TComponent& Owner, const ordered_json& list, const Place& at) {
    if (!list.is_array()) at.Fail("\"components\" must be an array");
    for (const auto& j : list) ReadComponent(Owner, j, at);
}

ordered_json FromValue(const TPropInfo& p, const TPropValue& v) {
    switch (p.Kind) {
        case TPropKind::Bool: return std::get<bool>(v);
        case TPropKind::Int: return std::get<int64_t>(v);
        case TPropKind::String: return std::get<std::string>(v);
        case TPropKind::Enum: {
            const int64_t i = std::get<int64_t>(v);
            return i >= 0 && i < int64_t(p.EnumNames.size()) ? ordered_json(p.EnumNames[size_t(i)])
                                                              : ordered_json(i);
        }
        case TPropKind::Strings: return std::get<std::vector<std::string>>(v);
        default: return nullptr;
    }
}

ordered_json WriteProperties(const TPersistent& Obj, const TComponent* Comp) {
    ordered_json props = ordered_json::object();
    for (const TPropInfo* p : Obj.ClassInfo().Props()) {
        if (p->Kind == TPropKind::Object) {
            ordered_json sub = WriteProperties(*p->GetObject(const_cast<TPersistent&>(Obj)), nullptr);
            if (!sub.empty()) props[p->Name] = sub;
        } else if (p->Kind == TPropKind::Event) {
            if (!Comp) continue;
            auto it = Comp->EventBindings().find(p->Name);
            if (it != Comp->EventBindings().end() && p->EventAssigned(Obj)) props[p->Name] = it->second;
        } else if (!p->IsDefault(Obj)) {
            props[p->Name] = FromValue(*p, p->Get(Obj));
        }
    }
    return props;
}

ordered_json WriteComponent(const TComponent& C) {
    ordered_json j = ordered_json::object();
    j["class"] = C.ClassName();
    j["name"] = C.Name();
    ordered_json props = WriteProperties(C, &C);
    if (!props.empty()) j["properties"] = props;
    if (C.ComponentCount() > 0) {
        ordered_json list = ordered_json::array();
        for (int i = 0; i < C.ComponentCount(); ++i) list.push_back(WriteComponent(*C.Components(i)));
        j["components"] = list;
    }
    return j;
}

}  // namespace

void RegisterHandlerAny(const std::string& Name, std::any Handler) { Handlers()[Name] = std::move(Handler); }

void UnregisterAllHandlers() { Handlers().clear(); }

void ReadFormText(TComponent& Root, const std::string& Json, const std::string& FileName) {
    Place at{FileName, std::string(), std::string()};
    ordered_json j;
    try {
        j = ordered_json::parse(Json);
    } catch (const std::exception& e) {
        at.Fail(std::string("not a valid form file: ") + e.what());
    }
    if (!j.is_object()) at.Fail("not a valid form file: the top level must be an object");
    if (j.contains("class") && j["class"].is_string()) {
        const TClassInfo* info = FindClass(j["class"].get<std::string>());
        if (!info) at.Fail("unknown class " + j["class"].get<std::string>());
        if (!Root.InheritsFrom(*info))
            at.Fail("the form's class " + info->Name() + " does not fit a " + Root.ClassName());
    }
    Root.SetLoading(true);
    at.Component = j.value("name", Root.Name());
    if (j.contains("name")) Root.SetName(j["name"].get<std::string>());
    if (j.contains("properties")) ReadProperties(Root, &Root, j["properties"], at);
    if (j.contains("components")) ReadComponents(Root, j["components"], at);
    LoadedAll(Root);
}

void ReadFormFile(TComponent& Root, const std::string& FileName) {
    std::ifstream in(FileName, std::ios::binary);
    if (!in) throw Exception(FileName + ": cannot open the form file");
    std::stringstream ss;
    ss << in.rdbuf();
    ReadFormText(Root, ss.str(), FileName);
}

std::string WriteFormText(const TComponent& Root) { return WriteComponent(Root).dump(2) + "\n"; }

void WriteFormFile(const TComponent& Root, const std::string& FileName) {
    std::ofstream out(FileName, std::ios::binary | std::ios::trunc);
    if (!out) throw Exception(FileName + ": cannot write the form file");
    out << WriteFormText(Root);
    if (!out) throw Exception(FileName + ": cannot write the form file");
}

}  // namespace calvane
