#include "FormFile.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>

#include "FormImage.h"
#include "SysUtils.h"
#include "TextEncoding.h"

namespace calvane {

using nlohmann::ordered_json;

namespace {

// The registered handlers by name, in order of their names: a program
// registers a few dozen at most, so a sorted list is found in as few steps
// as a tree and costs one allocation instead of one per handler.
using HandlerList = std::vector<std::pair<std::string, std::any>>;

// Never destroyed, like the other registries: component destructors and unit
// finalization run from an exit handler, after function-local statics that
// were built later are already gone.
HandlerList& Handlers() {
    static auto* h = new HandlerList();
    return *h;
}

// Where Name is, or would be inserted, in the handler list.
HandlerList::iterator HandlerPlace(std::string_view Name) {
    HandlerList& h = Handlers();
    return std::lower_bound(h.begin(), h.end(), Name,
                            [](const HandlerList::value_type& e, std::string_view n) { return e.first < n; });
}

// The handler registered under Name, or null.
const std::any* FindHandler(std::string_view Name) {
    const auto it = HandlerPlace(Name);
    return it != Handlers().end() && it->first == Name ? &it->second : nullptr;
}

// A JSON value of a parsed form file, seen through the calls that the
// reader makes of a value; TFormImageNode (FormImage.h) answers the same
// calls from an image's records, so one reader serves both.
class JsonNode {
public:
    explicit JsonNode(const ordered_json& J) : FJ(&J) {}
    bool IsNull() const { return FJ->is_null(); }
    bool IsBool() const { return FJ->is_boolean(); }
    bool IsInteger() const { return FJ->is_number_integer(); }
    bool IsUnsigned() const { return FJ->is_number_unsigned(); }
    bool IsString() const { return FJ->is_string(); }
    bool IsArray() const { return FJ->is_array(); }
    bool IsObject() const { return FJ->is_object(); }
    bool Bool() const { return FJ->get<bool>(); }
    size_t Count() const { return FJ->size(); }
    int64_t Int() const { return FJ->get<int64_t>(); }
    uint64_t UInt() const { return FJ->get<uint64_t>(); }
    std::string_view Text() const { return FJ->get_ref<const std::string&>(); }
    template <class F>
    void ForEachElement(F&& Each) const {
        for (const auto& e : *FJ) Each(JsonNode(e));
    }
    template <class F>
    void ForEachMember(F&& Each) const {
        for (auto it = FJ->begin(); it != FJ->end(); ++it) Each(std::string_view(it.key()), JsonNode(it.value()));
    }
    bool Find(std::string_view Key, JsonNode& Value) const {
        const auto it = FJ->find(std::string(Key));
        if (it == FJ->end()) return false;
        Value = JsonNode(*it);
        return true;
    }
    const ordered_json& Json() const { return *FJ; }

private:
    const ordered_json* FJ;
};

// A value as JSON text, for messages.
std::string Dump(const JsonNode& V) { return V.Json().dump(); }

ordered_json ToJson(const TFormImageNode& V) {
    if (V.IsBool()) return V.Bool();
    if (V.IsUnsigned()) return V.UInt();
    if (V.IsInteger()) return V.Int();
    if (V.IsFloat()) return V.Float();
    if (V.IsString()) return std::string(V.Text());
    if (V.IsArray()) {
        ordered_json a = ordered_json::array();
        V.ForEachElement([&](const TFormImageNode& e) { a.push_back(ToJson(e)); });
        return a;
    }
    if (V.IsObject()) {
        ordered_json o = ordered_json::object();
        V.ForEachMember([&](std::string_view k, const TFormImageNode& e) { o[std::string(k)] = ToJson(e); });
        return o;
    }
    return nullptr;
}

// An image's texts were never checked as UTF-8: a damaged one's bytes are
// shown replaced rather than raising the JSON library's own exception.
std::string Dump(const TFormImageNode& V) {
    return ToJson(V).dump(-1, ' ', false, ordered_json::error_handler_t::replace);
}

// Text that is the same in UTF-8 and Windows-1252, as most is.
bool IsAscii(std::string_view S) {
    // Eight bytes at a time: every text value of a form passes here.
    constexpr uint64_t kHighBits = 0x8080808080808080u;
    size_t i = 0;
    for (; i + 8 <= S.size(); i += 8) {
        uint64_t word;
        std::memcpy(&word, S.data() + i, 8);
        if (word & kHighBits) return false;
    }
    for (; i < S.size(); ++i)
        if (static_cast<unsigned char>(S[i]) >= 0x80) return false;
    return true;
}

// Where a form-file error happened, for its message. Reading a property
// nests a Place per sub-object (Outer), so the path "Font.OnChange" is only
// put together when it is needed: for a message or an event's binding.
struct Place {
    const std::string& File;
    std::string_view Component = {};
    std::string_view Property = {};
    const Place* Outer = nullptr;

    std::string PropertyPath() const {
        if (!Outer || Outer->Property.empty()) return std::string(Property);
        return Outer->PropertyPath() + "." + std::string(Property);
    }
    [[noreturn]] void Fail(const std::string& What) const {
        std::string msg = File + ": ";
        if (!Component.empty()) msg += "component " + std::string(Component) + ": ";
        if (!Property.empty()) msg += "property " + PropertyPath() + ": ";
        throw Exception(msg + What);
    }
    // Form files hold UTF-8; the program's text is UTF-8 or Windows-1252
    // (TextEncoding.h). These convert a text property's value at that
    // boundary, failing with the place for text the other side cannot hold.
    std::string FromFileText(std::string_view S) const {
        if (Utf8Text() || IsAscii(S)) return std::string(S);
        std::string out;
        if (!Utf8ToWindows1252(std::string(S), out))
            Fail("the text \"" + std::string(S) +
                 "\" holds a character that Windows-1252 has not (a program with UTF-8 "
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
// error even though names of components built in code are reused. It is
// searched only when an entry names a component that exists already, which
// is rare, so a list in reading order does.
using ReadSet = std::vector<const TComponent*>;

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

template <class Node>
int64_t ToInt(const TPropInfo& p, const Node& v, const Place& at) {
    const bool fits = v.IsUnsigned() ? v.UInt() <= static_cast<uint64_t>(p.MaxValue)
                                     : v.Int() >= p.MinValue && v.Int() <= p.MaxValue;
    if (!fits)
        at.Fail("value " + Dump(v) + " out of range " + std::to_string(p.MinValue) + ".." +
                std::to_string(p.MaxValue));
    return v.Int();
}

template <class Node>
TPropValue ToValue(const TPropInfo& p, const Node& v, const Place& at) {
    auto wrong = [&]() { at.Fail("expected " + TypeName(p.Kind) + ", found " + Dump(v)); };
    switch (p.Kind) {
        case TPropKind::Bool:
            if (!v.IsBool()) wrong();
            return TPropValue(v.Bool());
        case TPropKind::Int:
            if (!v.IsInteger()) wrong();
            return TPropValue(ToInt(p, v, at));
        case TPropKind::String:
            if (!v.IsString()) wrong();
            return TPropValue(at.FromFileText(v.Text()));
        case TPropKind::Enum: {
            if (!v.IsString()) wrong();
            const std::string_view name = v.Text();
            for (size_t i = 0; i < p.EnumNames.size(); ++i)
                if (p.EnumNames[i].size() == name.size() && p.EnumNames[i] == name) return TPropValue(int64_t(i));
            at.Fail("unknown value " + std::string(name));
        }
        case TPropKind::Strings: {
            if (!v.IsArray()) wrong();
            std::vector<std::string> lines;
            lines.reserve(v.Count());
            v.ForEachElement([&](const Node& e) {
                if (!e.IsString()) wrong();
                lines.push_back(at.FromFileText(e.Text()));
            });
            return TPropValue(std::move(lines));
        }
        default: break;
    }
    at.Fail("expected " + TypeName(p.Kind));
}

template <class Node>
void ReadProperties(TPersistent& Obj, TComponent& Comp, const Node& props, const Place& at, Fixups& fix);

template <class Node>
void BindEvent(const TPropInfo& p, TPersistent& Obj, TComponent& Comp, const Node& v, const Place& at) {
    if (!v.IsString()) at.Fail("expected a handler name, found " + Dump(v));
    std::string name(v.Text());
    const std::any* handler = FindHandler(name);
    if (!handler) at.Fail("no handler registered under the name " + name);
    if (!p.BindEvent(Obj, *handler)) at.Fail("handler " + name + " is not of the event type " + p.EventTypeName);
    // Sub-object events are kept under their path ("Font.OnChange").
    Comp.SetEventBinding(at.PropertyPath(), std::move(name));
}

// Obj is Comp itself or one of its (nested) persistent sub-objects, whose
// place is Outer.
template <class Node>
void ReadProperty(TPersistent& Obj, TComponent& Comp, std::string_view key, const Node& v, const Place& Outer,
                  Fixups& fix) {
    const Place at{Outer.File, Outer.Component, key, &Outer};
    const TPropInfo* p = Obj.ClassInfo().FindProp(key);
    if (!p) at.Fail("unknown property of class " + Obj.ClassName());
    switch (p->Kind) {
        case TPropKind::Object:
            if (!v.IsObject()) at.Fail("expected an object, found " + Dump(v));
            ReadProperties(*p->GetObject(Obj), Comp, v, at, fix);
            return;
        case TPropKind::Event: BindEvent(*p, Obj, Comp, v, at); return;
        case TPropKind::Component:
            if (!v.IsString()) at.Fail("expected a component name, found " + Dump(v));
            fix.push_back(Fixup{&Obj, p, std::string(v.Text()), std::string(at.Component), at.PropertyPath()});
            return;
        default: {
            // Converted outside the guard: its own failures carry the place already.
            TPropValue value = ToValue(*p, v, at);
            at.Guard([&] { p->Set(Obj, std::move(value)); });
        }
    }
}

template <class Node>
void ReadProperties(TPersistent& Obj, TComponent& Comp, const Node& props, const Place& at, Fixups& fix) {
    if (!props.IsObject()) at.Fail("properties must be an object, found " + Dump(props));
    props.ForEachMember([&](std::string_view key, const Node& v) { ReadProperty(Obj, Comp, key, v, at, fix); });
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
        // The path is whole already: it stands as the property's name.
        const Place at{File, f.Component, f.Property};
        TComponent* target = nullptr;
        if (!f.Target.empty()) {
            target = FindReferenced(Root, f.Target);
            if (!target) at.Fail("no component named " + f.Target);
            const TClassInfo& wanted = f.Prop->ComponentClass();
            if (!target->InheritsFrom(wanted))
                at.Fail(f.Target + " is a " + target->ClassName() + ", not a " + std::string(wanted.Name()));
        }
        at.Guard([&] { f.Prop->SetComponent(*f.Obj, target); });
    }
}

// The parts of a form's or a component's entry, found in one pass over its
// members (a file's keys are unique: the parser keeps one of each).
template <class Node>
struct EntryParts {
    std::optional<Node> Name, Class, Properties, Components;
    std::optional<std::string_view> UnknownKey;  // the first key that is none of these
};

template <class Node>
EntryParts<Node> PartsOf(const Node& j) {
    EntryParts<Node> e;
    j.ForEachMember([&](std::string_view k, const Node& v) {
        if (k == "name") e.Name = v;
        else if (k == "class") e.Class = v;
        else if (k == "properties") e.Properties = v;
        else if (k == "components") e.Components = v;
        else if (!e.UnknownKey) e.UnknownKey = k;
    });
    return e;
}

void CheckKeys(const std::optional<std::string_view>& UnknownKey, const Place& at) {
    if (UnknownKey) at.Fail("unknown key " + std::string(*UnknownKey));
}

// The entry's "name"; empty when it has none.
template <class Node>
std::string_view NameOf(const EntryParts<Node>& j, const Place& at) {
    if (!j.Name) return std::string_view();
    if (!j.Name->IsString()) at.Fail("the name must be a text, found " + Dump(*j.Name));
    return j.Name->Text();
}

template <class Node>
void ReadComponents(TComponent& Owner, const Node& list, const Place& at, ReadSet& done, Fixups& fix);

// The component that an entry describes: the one the owner built in code
// under that name, or a new one of the named class (Created says which).
TComponent& ComponentFor(TComponent& Owner, std::string_view cls, const std::string& name, const Place& at,
                         ReadSet& done, bool& Created) {
    const TClassInfo* info = FindClass(cls);
    if (!info || !info->Creatable()) at.Fail("unknown class " + std::string(cls));
    if (TComponent* existing = Owner.FindComponent(name)) {
        if (std::find(done.begin(), done.end(), existing) != done.end())
            at.Fail("a component named " + existing->Name() + " is already in the file");
        if (!existing->InheritsFrom(*info))
            at.Fail("the component built in code is a " + existing->ClassName() + ", not a " + std::string(cls));
        return *existing;
    }
    Created = true;
    return *info->Create(&Owner);
}

template <class Node>
void ReadComponent(TComponent& Owner, const Node& j, const Place& outer, ReadSet& done, Fixups& fix) {
    if (!j.IsObject()) outer.Fail("a component must be an object, found " + Dump(j));
    const EntryParts<Node> parts = PartsOf(j);
    const std::string name(NameOf(parts, outer));
    const Place at{outer.File, name.empty() ? std::string_view("(unnamed)") : std::string_view(name)};
    CheckKeys(parts.UnknownKey, at);
    if (!parts.Class || !parts.Class->IsString()) at.Fail("no class given");
    bool created = false;
    TComponent& c = ComponentFor(Owner, parts.Class->Text(), name, at, done, created);
    done.push_back(&c);
    c.SetLoading(true);
    // The name goes first: renaming may set properties (a field's variable
    // name follows its component's name) that stored values then override.
    // A new component's name was just found free among its siblings.
    at.Guard([&] {
        if (created) detail::SetNameOfNew(c, name);
        else c.SetName(name);
    });
    if (parts.Properties) ReadProperties(c, c, *parts.Properties, at, fix);
    if (parts.Components) ReadComponents(c, *parts.Components, at, done, fix);
}

template <class Node>
void ReadComponents(TComponent& Owner, const Node& list, const Place& at, ReadSet& done, Fixups& fix) {
    if (!list.IsArray()) at.Fail("\"components\" must be an array");
    list.ForEachElement([&](const Node& j) { ReadComponent(Owner, j, at, done, fix); });
}

// Reading components, writing them back, freeing them and quoting a value
// in a message all recurse as deep as the file nests, so the nesting is
// bounded before anything is built: a file may not exhaust the stack. Forms
// nest two levels per component level, far below this (kFormMaxNesting,
// the bound a form image is held to as well).
constexpr int kMaxNesting = kFormMaxNesting;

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
template <class Node>
const TClassInfo* RootClass(const Node& j, const Place& at) {
    Node cls = j;
    if (!j.Find("class", cls)) return nullptr;
    if (!cls.IsString()) at.Fail("the class must be a text, found " + Dump(cls));
    const TClassInfo* info = FindClass(cls.Text());
    if (!info) at.Fail("unknown class " + std::string(cls.Text()));
    return info;
}

// Reads the form into Root, which is of the class the file names (or of a
// descendant).
template <class Node>
void ReadRootOfItsClass(TComponent& Root, const Node& j, const Place& file) {
    Root.SetLoading(true);
    const EntryParts<Node> parts = PartsOf(j);
    const std::string component(parts.Name ? NameOf(parts, file) : std::string_view(Root.Name()));
    const Place at{file.File, component};
    CheckKeys(parts.UnknownKey, at);
    if (parts.Name) at.Guard([&] { Root.SetName(std::string(parts.Name->Text())); });
    ReadSet done;
    done.reserve(16);
    done.push_back(&Root);
    Fixups fix;
    if (parts.Properties) ReadProperties(Root, Root, *parts.Properties, at, fix);
    if (parts.Components) ReadComponents(Root, *parts.Components, at, done, fix);
    ResolveFixups(Root, fix, at.File);
    LoadedAll(Root);
}

template <class Node>
void ReadRoot(TComponent& Root, const Node& j, const Place& file) {
    if (const TClassInfo* info = RootClass(j, file))
        if (!Root.InheritsFrom(*info))
            file.Fail("the form's class " + std::string(info->Name()) + " does not fit a " + Root.ClassName());
    ReadRootOfItsClass(Root, j, file);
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
            return i >= 0 && i < int64_t(p.EnumNames.size()) ? ordered_json(std::string(p.EnumNames[size_t(i)]))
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
        const std::string name(p->Name);
        if (p->Kind == TPropKind::Object) {
            const TPersistent& sub = *p->GetObject(const_cast<TPersistent&>(Obj));
            ordered_json j = WriteProperties(sub, Comp, Prefix + name + ".", File);
            if (!j.empty()) props[name] = j;
        } else if (p->Kind == TPropKind::Component) {
            if (const TComponent* c = p->GetComponent(Obj)) props[name] = c->Name();
        } else if (p->Kind == TPropKind::Event) {
            auto it = Comp.EventBindings().find(Prefix + name);
            if (it != Comp.EventBindings().end() && p->EventAssigned(Obj)) props[name] = it->second;
        } else if (!p->IsDefault(Obj)) {
            props[name] = FromValue(*p, p->Get(Obj), Place{File, Comp.Name(), Prefix + name});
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

void RegisterHandlerAny(const std::string& Name, std::any Handler) {
    HandlerList& h = Handlers();
    if (h.capacity() == 0) h.reserve(16);
    const auto it = HandlerPlace(Name);
    if (it != h.end() && it->first == Name) it->second = std::move(Handler);
    else h.emplace(it, Name, std::move(Handler));
}

void UnregisterAllHandlers() { Handlers().clear(); }

void ReadFormText(TComponent& Root, const std::string& Json, const std::string& FileName) {
    const Place at{FileName};
    const ordered_json j = Parse(Json, at);
    ReadRoot(Root, JsonNode(j), at);
}

void ReadFormFile(TComponent& Root, const std::string& FileName) {
    ReadFormText(Root, ReadFileText(FileName), FileName);
}

namespace {
template <class Node>
TComponent* CreateFromTree(const Node& j, const Place& at, TComponent* Owner, const TClassInfo& Base,
                           const std::function<void(TComponent&)>& Created) {
    const TClassInfo* info = RootClass(j, at);
    if (!info) info = &Base;
    if (!info->InheritsFrom(Base) || !info->Creatable())
        at.Fail("the class " + std::string(info->Name()) + " is not a creatable " + std::string(Base.Name()));
    std::unique_ptr<TComponent> c(info->Create(Owner));
    if (Created) Created(*c);
    ReadRootOfItsClass(*c, j, at);
    return c.release();
}

// The image's records as the tree of the file they were made from.
void WriteImage(const ordered_json& j, TFormImageWriter& out) {
    if (j.is_boolean()) out.Bool(j.get<bool>());
    else if (j.is_number_unsigned()) out.UInt(j.get<uint64_t>());
    else if (j.is_number_integer()) out.Int(j.get<int64_t>());
    else if (j.is_number_float()) out.Float(j.get<double>());
    else if (j.is_string()) out.Text(j.get_ref<const std::string&>());
    else if (j.is_array()) {
        const size_t begun = out.BeginArray();
        for (const auto& e : j) WriteImage(e, out);
        out.End(begun, static_cast<uint32_t>(j.size()));
    } else if (j.is_object()) {
        const size_t begun = out.BeginObject();
        for (auto it = j.begin(); it != j.end(); ++it) {
            out.Key(it.key());
            WriteImage(it.value(), out);
        }
        out.End(begun, static_cast<uint32_t>(j.size()));
    } else out.Null();
}

TFormImageNode ImageRoot(const TFormImage& Image, const Place& at) {
    if (Image.CheckedAtBuild) return TFormImageNode(Image.Data + 4);
    try {
        return CheckFormImage(Image.Data, Image.Size, kMaxNesting);
    } catch (const Exception& e) {
        at.Fail(e.what());
    }
}
}  // namespace

TComponent* CreateFromFormFile(const std::string& FileName, TComponent* Owner, const TClassInfo& Base,
                               const std::function<void(TComponent&)>& Created) {
    const Place at{FileName};
    const ordered_json j = Parse(ReadFileText(FileName), at);
    return CreateFromTree(JsonNode(j), at, Owner, Base, Created);
}

// An image is the checked form file as flat records (FormImage.h), read
// back in place. Images are made by the build from files that passed the
// nesting check, and CheckFormImage holds a damaged one to the same bound.
std::string CompileFormText(const std::string& Json, const std::string& FileName) {
    const Place at{FileName};
    TFormImageWriter out;
    WriteImage(Parse(Json, at), out);
    return out.Image();
}

void ReadFormImage(TComponent& Root, const TFormImage& Image) {
    const std::string name = Image.FileName ? Image.FileName : "form image";
    const Place at{name};
    ReadRoot(Root, ImageRoot(Image, at), at);
}

TComponent* CreateFromFormImage(const TFormImage& Image, TComponent* Owner, const TClassInfo& Base,
                                const std::function<void(TComponent&)>& Created) {
    const std::string name = Image.FileName ? Image.FileName : "form image";
    const Place at{name};
    return CreateFromTree(ImageRoot(Image, at), at, Owner, Base, Created);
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
