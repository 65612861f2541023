#include "FormFile.h"

#include <fstream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "SysUtils.h"
#include "TextEncoding.h"

namespace calvane {

using nlohmann::ordered_json;

namespace {

// Never destroyed, like the other registries: component destructors and unit
// finalization run from an exit handler, after function-local statics that
// were built later are already gone.
std::map<std::string, std::any>& Handlers() {
    static auto* h = new std::map<std::string, std::any>();
    return *h;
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
    // Form files hold UTF-8; the program's text is UTF-8 or Windows-1252
    // (TextEncoding.h). These convert a text property's value at that
    // boundary, failing with the place for text the other side cannot hold.
    std::string FromFileText(const std::string& S) const {
        if (Utf8Text()) return S;
        std::string out;
        if (!Utf8ToWindows1252(S, out))
            Fail("the text \"" + S + "\" holds a character that Windows-1252 has not (a program with UTF-8 "
                 "text says so with SetUtf8Text(true))");
        return out;
    }
    std::string ToFileText(const std::string& S) const {
        if (!Utf8Text()) return Windows1252ToUtf8(S);
        if (!IsValidUtf8(S)) Fail("the text is not valid UTF-8");
        return S;
    }
    // Runs Step; an Exception it raises (a property writer refusing a value,
    // a rename clash) is raised again with the place in its message.
    template <class F>
    void Guard(F&& Step) const {
        try {
            Step();
        } catch (const Exception& e) {
            Fail(e.what());
        }
    }
};

// The components read from one file, so that a name used twice in it is an
// error even though names of components built in code are reused.
using ReadSet = std::set<const TComponent*>;

// A component reference read from the file; resolved once every component
// of the file exists, since it may name one that comes later.
struct Fixup {
    TPersistent* Obj;
    const TPropInfo* Prop;
    std::string Target;
    std::string Component;
    std::string Property;
};
using Fixups = std::vector<Fixup>;

std::string TypeName(TPropKind k) {
    switch (k) {
        case TPropKind::Bool: return "a Boolean";
        case TPropKind::Int: return "an integer";
        case TPropKind::String: return "a text";
        case TPropKind::Enum: return "an enumeration value name";
        case TPropKind::Strings: return "an array of texts";
        case TPropKind::Object: return "an object";
        case TPropKind::Event: return "a handler name";
        case TPropKind::Component: return "a component name";
    }
    return "a value";
}

int64_t ToInt(const TPropInfo& p, const ordered_json& v, const Place& at) {
    const bool fits = v.is_number_unsigned()
                          ? v.get<uint64_t>() <= static_cast<uint64_t>(p.MaxValue)
                          : v.get<int64_t>() >= p.MinValue && v.get<int64_t>() <= p.MaxValue;
    if (!fits)
        at.Fail("value " + v.dump() + " out of range " + std::to_string(p.MinValue) + ".." +
                std::to_string(p.MaxValue));
    return v.get<int64_t>();
}

TPropValue ToValue(const TPropInfo& p, const ordered_json& v, const Place& at) {
    auto wrong = [&]() { at.Fail("expected " + TypeName(p.Kind) + ", found " + v.dump()); };
    switch (p.Kind) {
        case TPropKind::Bool:
            if (!v.is_boolean()) wrong();
            return TPropValue(v.get<bool>());
        case TPropKind::Int:
            if (!v.is_number_integer()) wrong();
            return TPropValue(ToInt(p, v, at));
        case TPropKind::String:
            if (!v.is_string()) wrong();
            return TPropValue(at.FromFileText(v.get<std::string>()));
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
                lines.push_back(at.FromFileText(e.get<std::string>()));
            }
            return TPropValue(lines);
        }
        default: break;
    }
    at.Fail("expected " + TypeName(p.Kind));
}

void ReadProperties(TPersistent& Obj, TComponent& Comp, const ordered_json& props, const Place& at, Fixups& fix);

void BindEvent(const TPropInfo& p, TPersistent& Obj, TComponent& Comp, const ordered_json& v, const Place& at) {
    if (!v.is_string()) at.Fail("expected a handler name, found " + v.dump());
    const std::string name = v.get<std::string>();
    auto it = Handlers().find(name);
    if (it == Handlers().end()) at.Fail("no handler registered under the name " + name);
    if (!p.BindEvent(Obj, it->second)) at.Fail("handler " + name + " is not of the event type " + p.EventTypeName);
    // Sub-object events are kept under their path ("Font.OnChange").
    Comp.SetEventBinding(at.Property, name);
}

// Obj is Comp itself or one of its (nested) persistent sub-objects.
void ReadProperty(TPersistent& Obj, TComponent& Comp, const std::string& key, const ordered_json& v, Place at,
                  Fixups& fix) {
    at.Property = at.Property.empty() ? key : at.Property + "." + key;
    const TPropInfo* p = Obj.ClassInfo().FindProp(key);
    if (!p) at.Fail("unknown property of class " + Obj.ClassName());
    switch (p->Kind) {
        case TPropKind::Object:
            if (!v.is_object()) at.Fail("expected an object, found " + v.dump());
            ReadProperties(*p->GetObject(Obj), Comp, v, at, fix);
            return;
        case TPropKind::Event: BindEvent(*p, Obj, Comp, v, at); return;
        case TPropKind::Component:
            if (!v.is_string()) at.Fail("expected a component name, found " + v.dump());
            fix.push_back(Fixup{&Obj, p, v.get<std::string>(), at.Component, at.Property});
            return;
        default: {
            const TPropValue value = ToValue(*p, v, at);
            at.Guard([&] { p->Set(Obj, value); });
        }
    }
}

void ReadProperties(TPersistent& Obj, TComponent& Comp, const ordered_json& props, const Place& at, Fixups& fix) {
    if (!props.is_object()) at.Fail("properties must be an object, found " + props.dump());
    for (auto it = props.begin(); it != props.end(); ++it) ReadProperty(Obj, Comp, it.key(), it.value(), at, fix);
}

// The component a reference names: the root or one of its components, by
// case-insensitive name. "" names none.
TComponent* FindReferenced(TComponent& Root, const std::string& Name) {
    if (AnsiSameText(Root.Name(), Name)) return &Root;
    TComponent* found = nullptr;
    ForEachComponent(Root, [&](TComponent& c) {
        if (!found && AnsiSameText(c.Name(), Name)) found = &c;
    });
    return found;
}

void ResolveFixups(TComponent& Root, const Fixups& fix, const std::string& File) {
    for (const Fixup& f : fix) {
        const Place at{File, f.Component, f.Property};
        TComponent* target = nullptr;
        if (!f.Target.empty()) {
            target = FindReferenced(Root, f.Target);
            if (!target) at.Fail("no component named " + f.Target);
            if (!target->InheritsFrom(*f.Prop->ComponentClass))
                at.Fail(f.Target + " is a " + target->ClassName() + ", not a " + f.Prop->ComponentClass->Name());
        }
        at.Guard([&] { f.Prop->SetComponent(*f.Obj, target); });
    }
}

void CheckKeys(const ordered_json& j, const Place& at) {
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& k = it.key();
        if (k != "class" && k != "name" && k != "properties" && k != "components") at.Fail("unknown key " + k);
    }
}

std::string NameOf(const ordered_json& j, const Place& at) {
    if (!j.contains("name")) return std::string();
    if (!j["name"].is_string()) at.Fail("the name must be a text, found " + j["name"].dump());
    return j["name"].get<std::string>();
}

void ReadComponents(TComponent& Owner, const ordered_json& list, const Place& at, ReadSet& done, Fixups& fix);

// The component that an entry describes: the one the owner built in code
// under that name, or a new one of the named class.
TComponent& ComponentFor(TComponent& Owner, const std::string& cls, const std::string& name, const Place& at,
                         ReadSet& done) {
    const TClassInfo* info = FindClass(cls);
    if (!info || !info->Creatable()) at.Fail("unknown class " + cls);
    if (TComponent* existing = Owner.FindComponent(name)) {
        if (done.count(existing)) at.Fail("a component named " + existing->Name() + " is already in the file");
        if (!existing->InheritsFrom(*info))
            at.Fail("the component built in code is a " + existing->ClassName() + ", not a " + cls);
        return *existing;
    }
    return *info->Create(&Owner);
}

void ReadComponent(TComponent& Owner, const ordered_json& j, Place at, ReadSet& done, Fixups& fix) {
    if (!j.is_object()) at.Fail("a component must be an object, found " + j.dump());
    const std::string name = NameOf(j, at);
    at.Component = name.empty() ? "(unnamed)" : name;
    CheckKeys(j, at);
    if (!j.contains("class") || !j["class"].is_string()) at.Fail("no class given");
    TComponent& c = ComponentFor(Owner, j["class"].get<std::string>(), name, at, done);
    done.insert(&c);
    c.SetLoading(true);
    // The name goes first: renaming may set properties (a field's variable
    // name follows its component's name) that stored values then override.
    at.Guard([&] { c.SetName(name); });
    if (j.contains("properties")) ReadProperties(c, c, j["properties"], at, fix);
    if (j.contains("components")) ReadComponents(c, j["components"], at, done, fix);
}

void ReadComponents(TComponent& Owner, const ordered_json& list, const Place& at, ReadSet& done, Fixups& fix) {
    if (!list.is_array()) at.Fail("\"components\" must be an array");
    for (const auto& j : list) ReadComponent(Owner, j, at, done, fix);
}

// Reading components, writing them back, freeing them and quoting a value
// in a message all recurse as deep as the file nests, so the nesting is
// bounded before anything is built: a file may not exhaust the stack. Forms
// nest two levels per component level, far below this.
constexpr int kMaxNesting = 100;

bool CheckNesting(int Depth, ordered_json::parse_event_t Event, ordered_json&) {
    const bool opens =
        Event == ordered_json::parse_event_t::object_start || Event == ordered_json::parse_event_t::array_start;
    if (opens && Depth >= kMaxNesting)
        throw Exception("nested deeper than " + std::to_string(kMaxNesting) + " levels");
    return true;
}

ordered_json Parse(const std::string& Json, const Place& at) {
    ordered_json j;
    try {
        j = ordered_json::parse(Json, CheckNesting);
    } catch (const std::exception& e) {
        at.Fail(std::string("not a valid form file: ") + e.what());
    }
    if (!j.is_object()) at.Fail("not a valid form file: the top level must be an object");
    return j;
}

// The class that the top level names; nullptr when it names none.
const TClassInfo* RootClass(const ordered_json& j, const Place& at) {
    if (!j.contains("class")) return nullptr;
    if (!j["class"].is_string()) at.Fail("the class must be a text, found " + j["class"].dump());
    const TClassInfo* info = FindClass(j["class"].get<std::string>());
    if (!info) at.Fail("unknown class " + j["class"].get<std::string>());
    return info;
}

void ReadRoot(TComponent& Root, const ordered_json& j, Place at) {
    if (const TClassInfo* info = RootClass(j, at))
        if (!Root.InheritsFrom(*info))
            at.Fail("the form's class " + info->Name() + " does not fit a " + Root.ClassName());
    Root.SetLoading(true);
    at.Component = j.contains("name") ? NameOf(j, at) : Root.Name();
    CheckKeys(j, at);
    if (j.contains("name")) at.Guard([&] { Root.SetName(j["name"].get<std::string>()); });
    ReadSet done{&Root};
    Fixups fix;
    if (j.contains("properties")) ReadProperties(Root, Root, j["properties"], at, fix);
    if (j.contains("components")) ReadComponents(Root, j["components"], at, done, fix);
    ResolveFixups(Root, fix, at.File);
    LoadedAll(Root);
}

std::string ReadFileText(const std::string& FileName) {
    std::ifstream in(FileName, std::ios::binary);
    if (!in) throw Exception(FileName + ": cannot open the form file");
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

ordered_json FromValue(const TPropInfo& p, const TPropValue& v, const Place& at) {
    switch (p.Kind) {
        case TPropKind::Bool: return std::get<bool>(v);
        case TPropKind::Int: return std::get<int64_t>(v);
        case TPropKind::String: return at.ToFileText(std::get<std::string>(v));
        case TPropKind::Enum: {
            const int64_t i = std::get<int64_t>(v);
            return i >= 0 && i < int64_t(p.EnumNames.size()) ? ordered_json(p.EnumNames[size_t(i)])
                                                              : ordered_json(i);
        }
        case TPropKind::Strings: {
            ordered_json lines = ordered_json::array();
            for (const std::string& line : std::get<std::vector<std::string>>(v)) lines.push_back(at.ToFileText(line));
            return lines;
        }
        default: return nullptr;
    }
}

// Prefix is the path of a sub-object ("Font.") under which its events are
// bound; File names the written form in messages.
ordered_json WriteProperties(const TPersistent& Obj, const TComponent& Comp, const std::string& Prefix,
                             const std::string& File) {
    ordered_json props = ordered_json::object();
    for (const TPropInfo* p : Obj.ClassInfo().Props()) {
        if (p->Kind == TPropKind::Object) {
            const TPersistent& sub = *p->GetObject(const_cast<TPersistent&>(Obj));
            ordered_json j = WriteProperties(sub, Comp, Prefix + p->Name + ".", File);
            if (!j.empty()) props[p->Name] = j;
        } else if (p->Kind == TPropKind::Component) {
            if (const TComponent* c = p->GetComponent(Obj)) props[p->Name] = c->Name();
        } else if (p->Kind == TPropKind::Event) {
            auto it = Comp.EventBindings().find(Prefix + p->Name);
            if (it != Comp.EventBindings().end() && p->EventAssigned(Obj)) props[p->Name] = it->second;
        } else if (!p->IsDefault(Obj)) {
            props[p->Name] = FromValue(*p, p->Get(Obj), Place{File, Comp.Name(), Prefix + p->Name});
        }
    }
    return props;
}

ordered_json WriteComponent(const TComponent& C, const std::string& File) {
    ordered_json j = ordered_json::object();
    j["class"] = C.ClassName();
    j["name"] = C.Name();
    ordered_json props = WriteProperties(C, C, std::string(), File);
    if (!props.empty()) j["properties"] = props;
    if (C.ComponentCount() > 0) {
        ordered_json list = ordered_json::array();
        for (int i = 0; i < C.ComponentCount(); ++i) list.push_back(WriteComponent(*C.Components(i), File));
        j["components"] = list;
    }
    return j;
}

}  // namespace

void RegisterHandlerAny(const std::string& Name, std::any Handler) { Handlers()[Name] = std::move(Handler); }

void UnregisterAllHandlers() { Handlers().clear(); }

void ReadFormText(TComponent& Root, const std::string& Json, const std::string& FileName) {
    const Place at{FileName, std::string(), std::string()};
    ReadRoot(Root, Parse(Json, at), at);
}

void ReadFormFile(TComponent& Root, const std::string& FileName) {
    ReadFormText(Root, ReadFileText(FileName), FileName);
}

namespace {
TComponent* CreateFromTree(const ordered_json& j, const Place& at, TComponent* Owner, const TClassInfo& Base,
                           const std::function<void(TComponent&)>& Created) {
    const TClassInfo* info = RootClass(j, at);
    if (!info) info = &Base;
    if (!info->InheritsFrom(Base) || !info->Creatable())
        at.Fail("the class " + info->Name() + " is not a creatable " + Base.Name());
    std::unique_ptr<TComponent> c(info->Create(Owner));
    if (Created) Created(*c);
    ReadRoot(*c, j, at);
    return c.release();
}
}  // namespace

TComponent* CreateFromFormFile(const std::string& FileName, TComponent* Owner, const TClassInfo& Base,
                               const std::function<void(TComponent&)>& Created) {
    const Place at{FileName, std::string(), std::string()};
    return CreateFromTree(Parse(ReadFileText(FileName), at), at, Owner, Base, Created);
}

// An image is the checked form file in MessagePack: the same tree, read
// back without parsing text. Images are made by the build from files that
// passed the nesting check, so they nest no deeper than a file may.
std::string CompileFormText(const std::string& Json, const std::string& FileName) {
    const Place at{FileName, std::string(), std::string()};
    const std::vector<std::uint8_t> bytes = ordered_json::to_msgpack(Parse(Json, at));
    return std::string(bytes.begin(), bytes.end());
}

namespace {
ordered_json ImageTree(const TFormImage& Image, const Place& at) {
    ordered_json j;
    try {
        j = ordered_json::from_msgpack(Image.Data, Image.Data + Image.Size);
    } catch (const std::exception& e) {
        at.Fail(std::string("not a valid form image: ") + e.what());
    }
    if (!j.is_object()) at.Fail("not a valid form image");
    return j;
}
}  // namespace

void ReadFormImage(TComponent& Root, const TFormImage& Image) {
    const std::string name = Image.FileName ? Image.FileName : "form image";
    const Place at{name, std::string(), std::string()};
    ReadRoot(Root, ImageTree(Image, at), at);
}

TComponent* CreateFromFormImage(const TFormImage& Image, TComponent* Owner, const TClassInfo& Base,
                                const std::function<void(TComponent&)>& Created) {
    const std::string name = Image.FileName ? Image.FileName : "form image";
    const Place at{name, std::string(), std::string()};
    return CreateFromTree(ImageTree(Image, at), at, Owner, Base, Created);
}

namespace {
std::string WriteText(const TComponent& Root, const std::string& File) {
    return WriteComponent(Root, File).dump(2) + "\n";
}
}  // namespace

std::string WriteFormText(const TComponent& Root) { return WriteText(Root, "form " + Root.Name()); }

void WriteFormFile(const TComponent& Root, const std::string& FileName) {
    // Converted before the file is opened: a text that cannot be written
    // leaves an existing file as it was.
    const std::string text = WriteText(Root, FileName);
    std::ofstream out(FileName, std::ios::binary | std::ios::trunc);
    if (!out) throw Exception(FileName + ": cannot write the form file");
    out << text;
    if (!out) throw Exception(FileName + ": cannot write the form file");
}

}  // namespace calvane
