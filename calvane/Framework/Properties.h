// Published property tables. Every class with published properties describes
// them once, in published order, with their declared default; a descendant's
// table extends its base's. The form reader and writer, Assign and the tests
// work from these tables alone.
#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <variant>
#include <vector>

#include "StringList.h"

namespace calvane {

class TPersistent;
class TComponent;
class TClassInfo;
// The component's name; "" for none.
std::string ComponentName(const TComponent* C);

enum class TPropKind { Bool, Int, String, Enum, Strings, Object, Event, Component };

// A stored property value: Booleans, integers (also enumerations by ordinal and
// colours), texts and string lists.
using TPropValue = std::variant<bool, int64_t, std::string, std::vector<std::string>>;

struct TPropInfo {
    std::string Name;
    TPropKind Kind = TPropKind::Int;
    std::vector<std::string> EnumNames;  // Enum: value names by ordinal
    // Int: the range of the property's type; the form reader refuses values
    // outside it rather than letting them wrap.
    int64_t MinValue = std::numeric_limits<int64_t>::min();
    int64_t MaxValue = std::numeric_limits<int64_t>::max();
    std::optional<TPropValue> Default;   // none: the value is always stored
    // Bool, Int, String, Enum, Strings
    std::function<TPropValue(const TPersistent&)> Get;
    std::function<void(TPersistent&, const TPropValue&)> Set;
    // Component: a reference to a component owned elsewhere. Get gives its
    // name ("" for none); form files store the name and resolve it once the
    // whole form is read.
    std::function<TComponent*(const TPersistent&)> GetComponent;
    std::function<void(TPersistent&, TComponent*)> SetComponent;
    const TClassInfo* ComponentClass = nullptr;  // what the reference must be
    // Object: the owned persistent sub-object
    std::function<TPersistent*(TPersistent&)> GetObject;
    // Event: assigns a registered handler; false when its type does not fit
    std::function<bool(TPersistent&, const std::any&)> BindEvent;
    std::function<bool(const TPersistent&)> EventAssigned;
    std::string EventTypeName;

    // True when the value equals the declared default (and so is not stored).
    bool IsDefault(const TPersistent& Obj) const;
};

class TClassInfo {
public:
    using Factory = std::function<TComponent*(TComponent* Owner)>;

    TClassInfo(std::string Name, const TClassInfo* Parent, std::vector<TPropInfo> Props, Factory Create);
    // Copies point into their own property entries, not the original's.
    TClassInfo(const TClassInfo& Other);
    TClassInfo& operator=(const TClassInfo& Other);
    TClassInfo(TClassInfo&& Other) = default;
    TClassInfo& operator=(TClassInfo&& Other) = default;

    const std::string& Name() const { return FName; }
    const TClassInfo* Parent() const { return FParent; }
    // All published properties, the base's first, in published order.
    const std::vector<const TPropInfo*>& Props() const { return FAll; }
    // Case-insensitive lookup; nullptr when the class has no such property.
    const TPropInfo* FindProp(const std::string& Name) const;
    bool InheritsFrom(const TClassInfo& Other) const;
    // Creates a component of this class; nullptr for abstract or
    // non-component classes.
    TComponent* Create(TComponent* Owner) const { return FCreate ? FCreate(Owner) : nullptr; }
    bool Creatable() const { return static_cast<bool>(FCreate); }

private:
    std::string FName;
    const TClassInfo* FParent;
    std::vector<TPropInfo> FOwn;
    std::vector<const TPropInfo*> FAll;
    Factory FCreate;
};

// Builds the table of class C, one property per call, in published order:
//   static const TClassInfo info = TClassBuilder<TFoo>("TFoo", &TBase::StaticClassInfo())
//       .Bool("Active", &TFoo::Active, &TFoo::SetActive, false)
//       .Creatable()
//       .Build();
template <class C>
class TClassBuilder {
public:
    TClassBuilder(std::string Name, const TClassInfo* Parent) : FName(std::move(Name)), FParent(Parent) {}

    template <class G, class S>
    TClassBuilder& Bool(const std::string& Name, G Get, S Set, std::optional<bool> Def = std::nullopt) {
        TPropInfo p = Base(Name, TPropKind::Bool);
        p.Get = [Get](const TPersistent& o) { return TPropValue((static_cast<const C&>(o).*Get)()); };
        p.Set = [Set](TPersistent& o, const TPropValue& v) { (static_cast<C&>(o).*Set)(std::get<bool>(v)); };
        if (Def) p.Default = TPropValue(*Def);
        return Push(std::move(p));
    }

    template <class G, class S>
    TClassBuilder& Int(const std::string& Name, G Get, S Set, std::optional<int64_t> Def = std::nullopt) {
        TPropInfo p = Base(Name, TPropKind::Int);
        using Value = std::decay_t<decltype((std::declval<const C&>().*Get)())>;
        if constexpr (std::is_integral_v<Value> && sizeof(Value) <= sizeof(int64_t)) {
            p.MinValue = int64_t(std::numeric_limits<Value>::min());
            p.MaxValue = static_cast<uint64_t>(std::numeric_limits<Value>::max()) >
                                 static_cast<uint64_t>(std::numeric_limits<int64_t>::max())
                             ? std::numeric_limits<int64_t>::max()
                             : int64_t(std::numeric_limits<Value>::max());
        }
        p.Get = [Get](const TPersistent& o) { return TPropValue(int64_t((static_cast<const C&>(o).*Get)())); };
        p.Set = [Set](TPersistent& o, const TPropValue& v) {
            using Arg = decltype((static_cast<const C&>(o).*std::declval<G>())());
            (static_cast<C&>(o).*Set)(static_cast<std::decay_t<Arg>>(std::get<int64_t>(v)));
        };
        if (Def) p.Default = TPropValue(*Def);
        return Push(std::move(p));
    }

    template <class G, class S>
    TClassBuilder& String(const std::string& Name, G Get, S Set, std::optional<std::string> Def = std::nullopt) {
        TPropInfo p = Base(Name, TPropKind::String);
        p.Get = [Get](const TPersistent& o) { return TPropValue(std::string((static_cast<const C&>(o).*Get)())); };
        p.Set = [Set](TPersistent& o, const TPropValue& v) { (static_cast<C&>(o).*Set)(std::get<std::string>(v)); };
        if (Def) p.Default = TPropValue(*Def);
        return Push(std::move(p));
    }

    // An enumeration stored by value name; Names lists them by ordinal.
    template <class G, class S>
    TClassBuilder& Enum(const std::string& Name, G Get, S Set, std::vector<std::string> Names,
                        std::optional<int64_t> Def = std::nullopt) {
        TPropInfo p = Base(Name, TPropKind::Enum);
        p.EnumNames = std::move(Names);
        p.Get = [Get](const TPersistent& o) { return TPropValue(int64_t((static_cast<const C&>(o).*Get)())); };
        p.Set = [Set](TPersistent& o, const TPropValue& v) {
            using Arg = std::decay_t<decltype((static_cast<const C&>(o).*std::declval<G>())())>;
            (static_cast<C&>(o).*Set)(static_cast<Arg>(std::get<int64_t>(v)));
        };
        if (Def) p.Default = TPropValue(*Def);
        return Push(std::move(p));
    }

    // A string list property; Get returns the list, Set copies from a list.
    template <class G, class S>
    TClassBuilder& Strings(const std::string& Name, G Get, S Set) {
        TPropInfo p = Base(Name, TPropKind::Strings);
        p.Get = [Get](const TPersistent& o) {
            const TStringList& l = (static_cast<const C&>(o).*Get)();
            return TPropValue(l.ToVector());
        };
        p.Set = [Set](TPersistent& o, const TPropValue& v) {
            TStringList l;
            for (const std::string& s : std::get<std::vector<std::string>>(v)) l.Add(s);
            (static_cast<C&>(o).*Set)(l);
        };
        p.Default = TPropValue(std::vector<std::string>());
        return Push(std::move(p));
    }

    // An owned persistent sub-object whose own properties nest in the form.
    template <class G>
    TClassBuilder& Object(const std::string& Name, G Get) {
        TPropInfo p = Base(Name, TPropKind::Object);
        p.GetObject = [Get](TPersistent& o) -> TPersistent* { return &(static_cast<C&>(o).*Get)(); };
        return Push(std::move(p));
    }

    // A reference to a component of class T (not owned). The writer is
    // expected to register for the component's removal notice.
    template <class T, class G, class S>
    TClassBuilder& Component(const std::string& Name, G Get, S Set) {
        TPropInfo p = Base(Name, TPropKind::Component);
        p.ComponentClass = &T::StaticClassInfo();
        p.GetComponent = [Get](const TPersistent& o) -> TComponent* { return (static_cast<const C&>(o).*Get)(); };
        p.SetComponent = [Set](TPersistent& o, TComponent* v) { (static_cast<C&>(o).*Set)(static_cast<T*>(v)); };
        p.Get = [Get](const TPersistent& o) {
            const TComponent* c = (static_cast<const C&>(o).*Get)();
            return TPropValue(ComponentName(c));
        };
        p.Default = TPropValue(std::string());
        return Push(std::move(p));
    }

    // An event of type E (a std::function type), bound by handler name.
    template <class E, class G, class S>
    TClassBuilder& Event(const std::string& Name, G Get, S Set, const std::string& TypeName) {
        TPropInfo p = Base(Name, TPropKind::Event);
        p.EventTypeName = TypeName;
        p.BindEvent = [Set](TPersistent& o, const std::any& h) {
            const E* e = std::any_cast<E>(&h);
            if (!e) return false;
            (static_cast<C&>(o).*Set)(*e);
            return true;
        };
        p.EventAssigned = [Get](const TPersistent& o) { return static_cast<bool>((static_cast<const C&>(o).*Get)()); };
        return Push(std::move(p));
    }

    TClassBuilder& Creatable() {
        FCreate = [](TComponent* Owner) -> TComponent* { return new C(Owner); };
        return *this;
    }

    TClassInfo Build() { return TClassInfo(FName, FParent, std::move(FProps), std::move(FCreate)); }

private:
    static TPropInfo Base(const std::string& Name, TPropKind Kind) {
        TPropInfo p;
        p.Name = Name;
        p.Kind = Kind;
        return p;
    }
    TClassBuilder& Push(TPropInfo p) {
        FProps.push_back(std::move(p));
        return *this;
    }
    std::string FName;
    const TClassInfo* FParent;
    std::vector<TPropInfo> FProps;
    TClassInfo::Factory FCreate;
};

// Declares the class's table; define StaticClassInfo() in the .cpp file.
#define CALVANE_CLASS_INFO()                                  \
public:                                                       \
    static const ::calvane::TClassInfo& StaticClassInfo();    \
    const ::calvane::TClassInfo& ClassInfo() const override { \
        return StaticClassInfo();                             \
    }

}  // namespace calvane
