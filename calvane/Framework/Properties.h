// Published property tables. Every class with published properties describes
// them once, in published order, with their declared default; a descendant's
// table extends its base's. The form reader and writer, Assign and the tests
// work from these tables alone.
#pragma once

#include <any>
#include <atomic>
#include <cstring>
#include <cstdint>
#include <functional>
#include <limits>
#include <new>
#include <optional>
#include <string>
#include <string_view>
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

template <class Sig>
class TPropFn;
// A property's accessor: a plain function and the member pointer it calls,
// kept as bytes. Class tables hold a few per property; unlike std::function
// they cost a few stores to build and nothing to destroy.
template <class R, class... A>
class TPropFn<R(A...)> {
public:
    using Thunk = R (*)(const void* Member, A...);
    TPropFn() = default;
    template <class M>
    TPropFn(Thunk Call, M Member) : FCall(Call) {
        static_assert(sizeof(M) <= sizeof FMember && std::is_trivially_copyable_v<M>, "a member pointer");
        std::memcpy(FMember, &Member, sizeof(M));
    }
    R operator()(A... Args) const { return FCall(FMember, std::forward<A>(Args)...); }
    explicit operator bool() const { return FCall != nullptr; }
    // The member pointer of type M given when it was made.
    template <class M>
    static M Member(const void* Bytes) {
        M m;
        std::memcpy(&m, Bytes, sizeof m);
        return m;
    }

private:
    Thunk FCall = nullptr;
    alignas(void*) unsigned char FMember[2 * sizeof(void*)] = {};
};

// A stored property value: Booleans, integers (also enumerations by ordinal and
// colours), texts and string lists.
using TPropValue = std::variant<bool, int64_t, std::string, std::vector<std::string>>;

// An enumeration's value names by ordinal: a view of a static array of
// names that lives as long as the program, so that describing a class
// copies and allocates nothing. A braced list of names is refused (it
// would be gone once the statement ends): name a static array instead,
//   static constexpr std::string_view kAlignNames[] = {"alNone", "alTop"};
class TEnumNames {
public:
    constexpr TEnumNames() = default;
    template <size_t N>
    constexpr TEnumNames(const std::string_view (&Names)[N]) : FNames(Names), FSize(N) {}
    template <size_t N>
    TEnumNames(std::string_view (&&Names)[N]) = delete;

    size_t size() const { return FSize; }
    bool empty() const { return FSize == 0; }
    std::string_view operator[](size_t I) const { return FNames[I]; }
    const std::string_view* begin() const { return FNames; }
    const std::string_view* end() const { return FNames + FSize; }

private:
    const std::string_view* FNames = nullptr;
    size_t FSize = 0;
};

// A property's declared default: a Boolean, an integer (also an enumeration
// by ordinal), a text (a view of a literal) or the empty list, or none. Kept
// as plain data so that a table's entries copy as bytes and need no
// destruction; *Default makes the value.
class TPropDefault {
public:
    constexpr TPropDefault() = default;
    static constexpr TPropDefault Of(bool V) { return TPropDefault(kBool, V, {}); }
    static constexpr TPropDefault Of(int64_t V) { return TPropDefault(kInt, V, {}); }
    static constexpr TPropDefault Of(std::string_view V) { return TPropDefault(kText, 0, V); }
    static constexpr TPropDefault EmptyList() { return TPropDefault(kList, 0, {}); }

    bool has_value() const { return FKind != kNone; }
    explicit operator bool() const { return has_value(); }
    // The value; only when there is one.
    TPropValue operator*() const;
    // True when there is a default and V equals it (no value is made).
    bool Equals(const TPropValue& V) const;
    friend bool operator==(const TPropDefault& D, const TPropValue& V) { return D.Equals(V); }

private:
    enum Kind : unsigned char { kNone, kBool, kInt, kText, kList };
    constexpr TPropDefault(Kind K, int64_t I, std::string_view T) : FKind(K), FInt(I), FText(T) {}
    Kind FKind = kNone;
    int64_t FInt = 0;
    std::string_view FText;
};

struct TPropInfo {
    // The name as the table was written with it: a view of a literal (or
    // of other text that lives as long as the program).
    std::string_view Name;
    TPropKind Kind = TPropKind::Int;
    TEnumNames EnumNames;  // Enum: value names by ordinal
    // Int: the range of the property's type; the form reader refuses values
    // outside it rather than letting them wrap.
    int64_t MinValue = std::numeric_limits<int64_t>::min();
    int64_t MaxValue = std::numeric_limits<int64_t>::max();
    TPropDefault Default;  // none: the value is always stored
    // Bool, Int, String, Enum, Strings
    TPropFn<TPropValue(const TPersistent&)> Get;
    TPropFn<void(TPersistent&, const TPropValue&)> Set;
    // Component: a reference to a component owned elsewhere. Get gives its
    // name ("" for none); form files store the name and resolve it once the
    // whole form is read.
    TPropFn<TComponent*(const TPersistent&)> GetComponent;
    TPropFn<void(TPersistent&, TComponent*)> SetComponent;
    const TClassInfo* ComponentClass = nullptr;  // what the reference must be
    // Object: the owned persistent sub-object
    TPropFn<TPersistent*(TPersistent&)> GetObject;
    // Event: assigns a registered handler; false when its type does not fit
    TPropFn<bool(TPersistent&, const std::any&)> BindEvent;
    TPropFn<bool(const TPersistent&)> EventAssigned;
    const char* EventTypeName = "";

    // True when the value equals the declared default (and so is not stored).
    bool IsDefault(const TPersistent& Obj) const;
};
// Entries copy as bytes: a table's list grows and is copied without a
// constructor or destructor per entry.
static_assert(std::is_trivially_copyable_v<TPropInfo>);

class TClassInfo {
public:
    using Factory = TComponent* (*)(TComponent* Owner);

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
    const TPropInfo* FindProp(std::string_view Name) const;
    bool InheritsFrom(const TClassInfo& Other) const;
    // Creates a component of this class; nullptr for abstract or
    // non-component classes.
    TComponent* Create(TComponent* Owner) const { return FCreate ? FCreate(Owner) : nullptr; }
    bool Creatable() const { return FCreate != nullptr; }

private:
    std::string FName;
    const TClassInfo* FParent;
    std::vector<TPropInfo> FOwn;
    std::vector<const TPropInfo*> FAll;
    Factory FCreate;
};

// Builds the table of class C, one property per call, in published order:
//   static const TClassInfo& info = TClassBuilder<TFoo>("TFoo", &TBase::StaticClassInfo())
//       .Bool("Active", &TFoo::Active, &TFoo::SetActive, false)
//       .Creatable()
//       .BuildStatic();
// Each entry is made in its place in the table, its accessors from plain
// functions (no allocation, nothing to destroy). Property names, enumeration
// names and event type names are kept as views: pass literals (or static
// arrays), never text that goes away.
template <class C>
class TClassBuilder {
    using GetFn = TPropFn<TPropValue(const TPersistent&)>;
    using SetFn = TPropFn<void(TPersistent&, const TPropValue&)>;
    template <class M>
    static M Of(const void* Member) {
        return GetFn::template Member<M>(Member);
    }

public:
    TClassBuilder(std::string Name, const TClassInfo* Parent) : FName(std::move(Name)), FParent(Parent) {}

    template <class G, class S>
    TClassBuilder& Bool(std::string_view Name, G Get, S Set, std::optional<bool> Def = std::nullopt) {
        TPropInfo& p = Add(Name, TPropKind::Bool);
        p.Get = GetFn([](const void* m, const TPersistent& o) { return TPropValue((static_cast<const C&>(o).*Of<G>(m))()); },
                      Get);
        p.Set = SetFn([](const void* m, TPersistent& o, const TPropValue& v) { (static_cast<C&>(o).*Of<S>(m))(std::get<bool>(v)); },
                      Set);
        if (Def) p.Default = TPropDefault::Of(*Def);
        return *this;
    }

    template <class G, class S>
    TClassBuilder& Int(std::string_view Name, G Get, S Set, std::optional<int64_t> Def = std::nullopt) {
        TPropInfo& p = Add(Name, TPropKind::Int);
        using Value = std::decay_t<decltype((std::declval<const C&>().*Get)())>;
        if constexpr (std::is_integral_v<Value> && sizeof(Value) <= sizeof(int64_t)) {
            p.MinValue = int64_t(std::numeric_limits<Value>::min());
            p.MaxValue = static_cast<uint64_t>(std::numeric_limits<Value>::max()) >
                                 static_cast<uint64_t>(std::numeric_limits<int64_t>::max())
                             ? std::numeric_limits<int64_t>::max()
                             : int64_t(std::numeric_limits<Value>::max());
        }
        p.Get = GetFn(
            [](const void* m, const TPersistent& o) { return TPropValue(int64_t((static_cast<const C&>(o).*Of<G>(m))())); },
            Get);
        p.Set = SetFn(
            [](const void* m, TPersistent& o, const TPropValue& v) {
                (static_cast<C&>(o).*Of<S>(m))(static_cast<Value>(std::get<int64_t>(v)));
            },
            Set);
        if (Def) p.Default = TPropDefault::Of(int64_t(*Def));
        return *this;
    }

    // Def, when given, is a literal (the table keeps a view of it).
    template <class G, class S>
    TClassBuilder& String(std::string_view Name, G Get, S Set, std::optional<std::string_view> Def = std::nullopt) {
        TPropInfo& p = Add(Name, TPropKind::String);
        p.Get = GetFn(
            [](const void* m, const TPersistent& o) { return TPropValue(std::string((static_cast<const C&>(o).*Of<G>(m))())); },
            Get);
        p.Set = SetFn(
            [](const void* m, TPersistent& o, const TPropValue& v) { (static_cast<C&>(o).*Of<S>(m))(std::get<std::string>(v)); },
            Set);
        if (Def) p.Default = TPropDefault::Of(*Def);
        return *this;
    }
    // A default given as a std::string would be gone once the statement
    // ends: write it as a literal.
    template <class G, class S, class T, std::enable_if_t<std::is_same_v<std::decay_t<T>, std::string>, int> = 0>
    TClassBuilder& String(std::string_view Name, G Get, S Set, T&& Def) = delete;

    // An enumeration stored by value name; Names lists them by ordinal.
    template <class G, class S>
    TClassBuilder& Enum(std::string_view Name, G Get, S Set, TEnumNames Names, std::optional<int64_t> Def = std::nullopt) {
        TPropInfo& p = Add(Name, TPropKind::Enum);
        p.EnumNames = Names;
        p.Get = GetFn(
            [](const void* m, const TPersistent& o) { return TPropValue(int64_t((static_cast<const C&>(o).*Of<G>(m))())); },
            Get);
        p.Set = SetFn(
            [](const void* m, TPersistent& o, const TPropValue& v) {
                using Arg = std::decay_t<decltype((std::declval<const C&>().*std::declval<G>())())>;
                (static_cast<C&>(o).*Of<S>(m))(static_cast<Arg>(std::get<int64_t>(v)));
            },
            Set);
        if (Def) p.Default = TPropDefault::Of(int64_t(*Def));
        return *this;
    }

    // A string list property; Get returns the list, Set copies from a list.
    template <class G, class S>
    TClassBuilder& Strings(std::string_view Name, G Get, S Set) {
        TPropInfo& p = Add(Name, TPropKind::Strings);
        p.Get = GetFn(
            [](const void* m, const TPersistent& o) {
                const TStringList& l = (static_cast<const C&>(o).*Of<G>(m))();
                return TPropValue(l.ToVector());
            },
            Get);
        p.Set = SetFn(
            [](const void* m, TPersistent& o, const TPropValue& v) {
                const auto& lines = std::get<std::vector<std::string>>(v);
                TStringList l;
                l.SetCapacity(static_cast<int>(lines.size()));
                for (const std::string& s : lines) l.Add(s);
                (static_cast<C&>(o).*Of<S>(m))(l);
            },
            Set);
        p.Default = TPropDefault::EmptyList();
        return *this;
    }

    // An owned persistent sub-object whose own properties nest in the form.
    template <class G>
    TClassBuilder& Object(std::string_view Name, G Get) {
        TPropInfo& p = Add(Name, TPropKind::Object);
        p.GetObject = TPropFn<TPersistent*(TPersistent&)>(
            [](const void* m, TPersistent& o) -> TPersistent* { return &(static_cast<C&>(o).*Of<G>(m))(); }, Get);
        return *this;
    }

    // A reference to a component of class T (not owned). The writer is
    // expected to register for the component's removal notice.
    template <class T, class G, class S>
    TClassBuilder& Component(std::string_view Name, G Get, S Set) {
        TPropInfo& p = Add(Name, TPropKind::Component);
        p.ComponentClass = &T::StaticClassInfo();
        p.GetComponent = TPropFn<TComponent*(const TPersistent&)>(
            [](const void* m, const TPersistent& o) -> TComponent* { return (static_cast<const C&>(o).*Of<G>(m))(); },
            Get);
        p.SetComponent = TPropFn<void(TPersistent&, TComponent*)>(
            [](const void* m, TPersistent& o, TComponent* v) { (static_cast<C&>(o).*Of<S>(m))(static_cast<T*>(v)); },
            Set);
        p.Get = GetFn(
            [](const void* m, const TPersistent& o) {
                const TComponent* c = (static_cast<const C&>(o).*Of<G>(m))();
                return TPropValue(ComponentName(c));
            },
            Get);
        p.Default = TPropDefault::Of(std::string_view());
        return *this;
    }

    // An event of type E (a std::function type), bound by handler name.
    // TypeName names E in messages and lives as long as the program (a
    // literal).
    template <class E, class G, class S>
    TClassBuilder& Event(std::string_view Name, G Get, S Set, const char* TypeName) {
        TPropInfo& p = Add(Name, TPropKind::Event);
        p.EventTypeName = TypeName;
        p.BindEvent = TPropFn<bool(TPersistent&, const std::any&)>(
            [](const void* m, TPersistent& o, const std::any& h) {
                const E* e = std::any_cast<E>(&h);
                if (!e) return false;
                (static_cast<C&>(o).*Of<S>(m))(*e);
                return true;
            },
            Set);
        p.EventAssigned = TPropFn<bool(const TPersistent&)>(
            [](const void* m, const TPersistent& o) { return static_cast<bool>((static_cast<const C&>(o).*Of<G>(m))()); },
            Get);
        return *this;
    }

    TClassBuilder& Creatable() {
        FCreate = [](TComponent* Owner) -> TComponent* { return new C(Owner); };
        return *this;
    }

    // The table, its entries in a list of their exact size.
    TClassInfo Build() {
        std::vector<TPropInfo> props = FCount > kInline ? std::move(FSpill) : std::vector<TPropInfo>(Slot(0), Slot(FCount));
        return TClassInfo(std::move(FName), FParent, std::move(props), FCreate);
    }
    // The table for the class's StaticClassInfo: made once and kept for the
    // program's life, never destroyed (component destructors and unit
    // finalization run from an exit handler, after the function-local
    // statics built later are gone, and a process that ends has no use for
    // tearing it down).
    // Each class's table lives in storage of its own made with the program,
    // so that making it allocates only its property lists; a second call
    // for the same class (the tables make one each) gets one on the heap.
    const TClassInfo& BuildStatic() {
        alignas(TClassInfo) static unsigned char storage[sizeof(TClassInfo)];
        static std::atomic<bool> used{false};
        if (used.exchange(true, std::memory_order_relaxed)) return *new TClassInfo(Build());
        return *new (storage) TClassInfo(Build());
    }

private:
    // Entries are made in the builder's own room (no allocation, and
    // entries copy as bytes), then copied once into a list of the exact
    // size; a class publishing more than the room holds goes on in a list
    // on the heap.
    static constexpr size_t kInline = 16;
    TPropInfo* Slot(size_t I) { return std::launder(reinterpret_cast<TPropInfo*>(FSlots + I * sizeof(TPropInfo))); }
    TPropInfo& Add(std::string_view Name, TPropKind Kind) {
        TPropInfo* p;
        if (FCount < kInline) {
            p = new (Slot(FCount)) TPropInfo();
        } else {
            if (FCount == kInline) FSpill.assign(Slot(0), Slot(kInline));
            p = &FSpill.emplace_back();
        }
        ++FCount;
        p->Name = Name;
        p->Kind = Kind;
        return *p;
    }
    std::string FName;
    const TClassInfo* FParent;
    size_t FCount = 0;
    alignas(TPropInfo) unsigned char FSlots[kInline * sizeof(TPropInfo)];
    std::vector<TPropInfo> FSpill;
    TClassInfo::Factory FCreate = nullptr;
};

// Declares the class's table; define StaticClassInfo() in the .cpp file.
#define CALVANE_CLASS_INFO()                                  \
public:                                                       \
    static const ::calvane::TClassInfo& StaticClassInfo();    \
    const ::calvane::TClassInfo& ClassInfo() const override { \
        return StaticClassInfo();                             \
    }

}  // namespace calvane
