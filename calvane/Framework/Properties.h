// Published property tables. Every class with published properties describes
// them once, in published order, with their declared default; a descendant's
// table extends its base's. The form reader and writer, Assign and the tests
// work from these tables alone.
#pragma once

#include <any>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <limits>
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

// One published property. Entries are plain constant data: the accessors
// are plain functions made for the property's member functions, so that a
// class's table is laid out by the compiler and costs nothing at run time.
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
    TPropValue (*Get)(const TPersistent&) = nullptr;
    // The value is the setter's own: a list's lines are moved into the list
    // the setter is given, not copied.
    void (*Set)(TPersistent&, TPropValue&&) = nullptr;
    // Component: a reference to a component owned elsewhere. Get gives its
    // name ("" for none); form files store the name and resolve it once the
    // whole form is read.
    TComponent* (*GetComponent)(const TPersistent&) = nullptr;
    void (*SetComponent)(TPersistent&, TComponent*) = nullptr;
    const TClassInfo& (*ComponentClass)() = nullptr;  // what the reference must be
    // Object: the owned persistent sub-object
    TPersistent* (*GetObject)(TPersistent&) = nullptr;
    // Event: assigns a registered handler; false when its type does not fit
    bool (*BindEvent)(TPersistent&, const std::any&) = nullptr;
    bool (*EventAssigned)(const TPersistent&) = nullptr;
    const char* EventTypeName = "";

    // True when the value equals the declared default (and so is not stored).
    bool IsDefault(const TPersistent& Obj) const;
};

class TPropList;

// A class's description: its name, its base, its own published properties
// and how to create one. Made by TClassBuilder as constant data (see there);
// each class has exactly one, so classes compare by its address, and it is
// never copied.
class TClassInfo {
public:
    using Factory = TComponent* (*)(TComponent* Owner);
    // The base's StaticClassInfo, called when the base is asked for: a
    // function, not the table's address, so that tables can be constants.
    using ParentFn = const TClassInfo& (*)();

    TClassInfo(const TClassInfo&) = delete;
    TClassInfo& operator=(const TClassInfo&) = delete;

    std::string_view Name() const { return FName; }
    const TClassInfo* Parent() const { return FParent ? &FParent() : nullptr; }
    // All published properties, the base's first, in published order.
    TPropList Props() const;
    // The properties this class adds to its base's, in published order.
    const TPropInfo* OwnBegin() const { return FOwn; }
    const TPropInfo* OwnEnd() const { return FOwn + FOwnCount; }
    // Case-insensitive lookup; nullptr when the class has no such property.
    const TPropInfo* FindProp(std::string_view Name) const;
    bool InheritsFrom(const TClassInfo& Other) const;
    // Creates a component of this class; nullptr for abstract or
    // non-component classes.
    TComponent* Create(TComponent* Owner) const { return FCreate ? FCreate(Owner) : nullptr; }
    bool Creatable() const { return FCreate != nullptr; }

protected:
    constexpr TClassInfo(std::string_view Name, ParentFn Parent, size_t OwnCount, Factory Create)
        : FName(Name), FParent(Parent), FOwnCount(OwnCount), FCreate(Create) {}
    std::string_view FName;
    ParentFn FParent;
    const TPropInfo* FOwn = nullptr;  // set by the table that holds the entries
    size_t FOwnCount;
    Factory FCreate;
};

// A class's description with its own entries in it: what
// TClassBuilder::Build makes, kept in a static constant.
template <size_t N>
class TStaticClassInfo : public TClassInfo {
public:
    constexpr TStaticClassInfo(std::string_view Name, ParentFn Parent, const TPropInfo (&Props)[N ? N : 1],
                               Factory Create)
        : TClassInfo(Name, Parent, N, Create), FEntries{} {
        for (size_t i = 0; i < N; ++i) FEntries[i] = Props[i];
        FOwn = FEntries;
    }

private:
    TPropInfo FEntries[N ? N : 1];
};

// All published properties of a class, the base's first: a view that walks
// the class and its bases, each of which holds only its own entries.
class TPropList {
public:
    class iterator {
    public:
        // Each step gives the entry's address, not a reference to a stored
        // element: an input iterator, for range-for and the algorithms.
        using iterator_category = std::input_iterator_tag;
        using value_type = const TPropInfo*;
        using difference_type = std::ptrdiff_t;
        using pointer = const value_type*;
        using reference = value_type;
        iterator() = default;
        const TPropInfo* operator*() const { return FLevel->OwnBegin() + FIndex; }
        iterator& operator++();
        iterator operator++(int) {
            iterator r = *this;
            ++*this;
            return r;
        }
        bool operator==(const iterator& O) const { return FLevel == O.FLevel && FIndex == O.FIndex; }
        bool operator!=(const iterator& O) const { return !(*this == O); }

    private:
        friend class TPropList;
        iterator(const TClassInfo* Top, const TClassInfo* Level);
        void SkipEmptyLevels();
        const TClassInfo* FTop = nullptr;
        const TClassInfo* FLevel = nullptr;  // nullptr: the end
        size_t FIndex = 0;
    };

    explicit TPropList(const TClassInfo& Class) : FClass(&Class) {}
    iterator begin() const;
    iterator end() const { return iterator(); }
    size_t size() const;
    bool empty() const { return size() == 0; }
    // The I-th property, the base's first; I < size().
    const TPropInfo* operator[](size_t I) const;
    const TPropInfo* front() const { return (*this)[0]; }
    const TPropInfo* back() const { return (*this)[size() - 1]; }

private:
    const TClassInfo* FClass;
};

inline TPropList TClassInfo::Props() const { return TPropList(*this); }

namespace detail {

// The functions a class's table calls for a property of class C, one per
// member function: made by the compiler from the member pointers given as
// template arguments, so that a table entry is a plain function pointer.
template <class M>
struct TMemberClass;
template <class R, class K>
struct TMemberClass<R K::*> {
    using type = K;
};

template <class C>
struct TAccess {
    // The object as the class that declares member M: C or one of its
    // bases (not always the first: a mixin's accessors are published too).
    template <auto M>
    static const auto& Self(const TPersistent& O) {
        return static_cast<const typename TMemberClass<decltype(M)>::type&>(static_cast<const C&>(O));
    }
    template <auto M>
    static auto& Self(TPersistent& O) {
        return static_cast<typename TMemberClass<decltype(M)>::type&>(static_cast<C&>(O));
    }
    template <auto G>
    using Value = std::decay_t<decltype((std::declval<const C&>().*G)())>;

    template <auto G>
    static TPropValue GetBool(const TPersistent& O) {
        return TPropValue(bool((Self<G>(O).*G)()));
    }
    template <auto G>
    static TPropValue GetInt(const TPersistent& O) {
        return TPropValue(int64_t((Self<G>(O).*G)()));
    }
    template <auto G>
    static TPropValue GetString(const TPersistent& O) {
        return TPropValue(std::string((Self<G>(O).*G)()));
    }
    template <auto G>
    static TPropValue GetStrings(const TPersistent& O) {
        return TPropValue((Self<G>(O).*G)().ToVector());
    }
    template <auto S>
    static void SetBool(TPersistent& O, TPropValue&& V) {
        (Self<S>(O).*S)(std::get<bool>(V));
    }
    // Int and Enum: the value converted to the type the getter returns.
    template <auto G, auto S>
    static void SetInt(TPersistent& O, TPropValue&& V) {
        (Self<S>(O).*S)(static_cast<Value<G>>(std::get<int64_t>(V)));
    }
    template <auto S>
    static void SetString(TPersistent& O, TPropValue&& V) {
        (Self<S>(O).*S)(std::get<std::string>(V));
    }
    template <auto S>
    static void SetStrings(TPersistent& O, TPropValue&& V) {
        auto& lines = std::get<std::vector<std::string>>(V);
        TStringList l;
        l.SetCapacity(static_cast<int>(lines.size()));
        for (std::string& s : lines) l.Add(std::move(s));
        (Self<S>(O).*S)(l);
    }
    template <auto G>
    static TPersistent* GetObject(TPersistent& O) {
        return &(Self<G>(O).*G)();
    }
    template <auto G>
    static TComponent* GetComponent(const TPersistent& O) {
        return (Self<G>(O).*G)();
    }
    template <auto G>
    static TPropValue GetComponentName(const TPersistent& O) {
        return TPropValue(ComponentName((Self<G>(O).*G)()));
    }
    template <class T, auto S>
    static void SetComponent(TPersistent& O, TComponent* V) {
        (Self<S>(O).*S)(static_cast<T*>(V));
    }
    template <class E, auto S>
    static bool BindEvent(TPersistent& O, const std::any& H) {
        const E* e = std::any_cast<E>(&H);
        if (!e) return false;
        (Self<S>(O).*S)(*e);
        return true;
    }
    template <auto G>
    static bool EventAssigned(const TPersistent& O) {
        return static_cast<bool>((Self<G>(O).*G)());
    }
    static TComponent* Create(TComponent* Owner) { return new C(Owner); }
};

}  // namespace detail

// Builds the table of class C as a constant, one property per call, in
// published order; the accessors are template arguments:
//   const TClassInfo& TFoo::StaticClassInfo() {
//       static constexpr auto info = TClassBuilder<TFoo>("TFoo", &TBase::StaticClassInfo)
//           .Bool<&TFoo::Active, &TFoo::SetActive>("Active", false)
//           .Creatable()
//           .Build();
//       return info;
//   }
// The compiler evaluates the whole chain, so the table is data in the
// program: nothing is built, allocated or destroyed when it runs. Property
// names, enumeration names and event type names are kept as views: pass
// literals (or static arrays), never text that goes away.
template <class C, size_t N = 0>
class TClassBuilder {
    using Access = detail::TAccess<C>;

public:
    constexpr TClassBuilder(std::string_view Name, TClassInfo::ParentFn Parent) : FName(Name), FParent(Parent) {}
    // A class name given as a std::string would be gone once the statement
    // ends (the table keeps a view of it): write it as a literal.
    template <class T, std::enable_if_t<std::is_same_v<std::decay_t<T>, std::string>, int> = 0>
    TClassBuilder(T&& Name, TClassInfo::ParentFn Parent) = delete;

    template <auto G, auto S>
    constexpr TClassBuilder<C, N + 1> Bool(std::string_view Name, std::optional<bool> Def = std::nullopt) const {
        TPropInfo p = Entry(Name, TPropKind::Bool);
        p.Get = &Access::template GetBool<G>;
        p.Set = &Access::template SetBool<S>;
        if (Def) p.Default = TPropDefault::Of(*Def);
        return With(p);
    }

    template <auto G, auto S>
    constexpr TClassBuilder<C, N + 1> Int(std::string_view Name, std::optional<int64_t> Def = std::nullopt) const {
        TPropInfo p = Entry(Name, TPropKind::Int);
        using Value = typename Access::template Value<G>;
        if constexpr (std::is_integral_v<Value> && sizeof(Value) <= sizeof(int64_t)) {
            p.MinValue = int64_t(std::numeric_limits<Value>::min());
            p.MaxValue = static_cast<uint64_t>(std::numeric_limits<Value>::max()) >
                                 static_cast<uint64_t>(std::numeric_limits<int64_t>::max())
                             ? std::numeric_limits<int64_t>::max()
                             : int64_t(std::numeric_limits<Value>::max());
        }
        p.Get = &Access::template GetInt<G>;
        p.Set = &Access::template SetInt<G, S>;
        if (Def) p.Default = TPropDefault::Of(int64_t(*Def));
        return With(p);
    }

    // Def, when given, is a literal (the table keeps a view of it).
    template <auto G, auto S>
    constexpr TClassBuilder<C, N + 1> String(std::string_view Name,
                                             std::optional<std::string_view> Def = std::nullopt) const {
        TPropInfo p = Entry(Name, TPropKind::String);
        p.Get = &Access::template GetString<G>;
        p.Set = &Access::template SetString<S>;
        if (Def) p.Default = TPropDefault::Of(*Def);
        return With(p);
    }
    // A default given as a std::string would be gone once the statement
    // ends: write it as a literal.
    template <auto G, auto S, class T, std::enable_if_t<std::is_same_v<std::decay_t<T>, std::string>, int> = 0>
    TClassBuilder<C, N + 1> String(std::string_view Name, T&& Def) const = delete;

    // An enumeration stored by value name; Names lists them by ordinal.
    template <auto G, auto S>
    constexpr TClassBuilder<C, N + 1> Enum(std::string_view Name, TEnumNames Names,
                                           std::optional<int64_t> Def = std::nullopt) const {
        TPropInfo p = Entry(Name, TPropKind::Enum);
        p.EnumNames = Names;
        p.Get = &Access::template GetInt<G>;
        p.Set = &Access::template SetInt<G, S>;
        if (Def) p.Default = TPropDefault::Of(int64_t(*Def));
        return With(p);
    }

    // A string list property; G returns the list, S copies from a list.
    template <auto G, auto S>
    constexpr TClassBuilder<C, N + 1> Strings(std::string_view Name) const {
        TPropInfo p = Entry(Name, TPropKind::Strings);
        p.Get = &Access::template GetStrings<G>;
        p.Set = &Access::template SetStrings<S>;
        p.Default = TPropDefault::EmptyList();
        return With(p);
    }

    // An owned persistent sub-object whose own properties nest in the form.
    template <auto G>
    constexpr TClassBuilder<C, N + 1> Object(std::string_view Name) const {
        TPropInfo p = Entry(Name, TPropKind::Object);
        p.GetObject = &Access::template GetObject<G>;
        return With(p);
    }

    // A reference to a component of class T (not owned). The writer is
    // expected to register for the component's removal notice.
    template <class T, auto G, auto S>
    constexpr TClassBuilder<C, N + 1> Component(std::string_view Name) const {
        TPropInfo p = Entry(Name, TPropKind::Component);
        p.ComponentClass = &T::StaticClassInfo;
        p.GetComponent = &Access::template GetComponent<G>;
        p.SetComponent = &Access::template SetComponent<T, S>;
        p.Get = &Access::template GetComponentName<G>;
        p.Default = TPropDefault::Of(std::string_view());
        return With(p);
    }

    // An event of type E (a std::function type), bound by handler name.
    // TypeName names E in messages and lives as long as the program (a
    // literal).
    template <class E, auto G, auto S>
    constexpr TClassBuilder<C, N + 1> Event(std::string_view Name, const char* TypeName) const {
        TPropInfo p = Entry(Name, TPropKind::Event);
        p.EventTypeName = TypeName;
        p.BindEvent = &Access::template BindEvent<E, S>;
        p.EventAssigned = &Access::template EventAssigned<G>;
        return With(p);
    }

    constexpr TClassBuilder Creatable() const {
        TClassBuilder r = *this;
        r.FCreate = &Access::Create;
        return r;
    }

    // The table; keep it in a static constexpr variable (see above).
    constexpr TStaticClassInfo<N> Build() const { return TStaticClassInfo<N>(FName, FParent, FProps, FCreate); }

private:
    template <class, size_t>
    friend class TClassBuilder;

    static constexpr TPropInfo Entry(std::string_view Name, TPropKind Kind) {
        TPropInfo p;
        p.Name = Name;
        p.Kind = Kind;
        return p;
    }
    // This builder's entries and P after them.
    constexpr TClassBuilder<C, N + 1> With(const TPropInfo& P) const {
        TClassBuilder<C, N + 1> r(FName, FParent);
        r.FCreate = FCreate;
        for (size_t i = 0; i < N; ++i) r.FProps[i] = FProps[i];
        r.FProps[N] = P;
        return r;
    }

    std::string_view FName;
    TClassInfo::ParentFn FParent;
    TClassInfo::Factory FCreate = nullptr;
    TPropInfo FProps[N ? N : 1] = {};
};

// Declares the class's table; define StaticClassInfo() in the .cpp file.
#define CALVANE_CLASS_INFO()                                  \
public:                                                       \
    static const ::calvane::TClassInfo& StaticClassInfo();    \
    const ::calvane::TClassInfo& ClassInfo() const override { \
        return StaticClassInfo();                             \
    }

}  // namespace calvane
