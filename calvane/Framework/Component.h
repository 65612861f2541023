// TObject, TPersistent and TComponent: ownership, names, component state,
// Loaded, removal notices and the published property tables.
#pragma once

#include <map>
#include <string>
#include <typeinfo>
#include <vector>

#include "Properties.h"

namespace calvane {

class TObject {
public:
    virtual ~TObject() = default;
    // The class's published property table (TObject's is empty).
    virtual const TClassInfo& ClassInfo() const;
    static const TClassInfo& StaticClassInfo();
    std::string ClassName() const { return std::string(ClassInfo().Name()); }
    bool InheritsFrom(const TClassInfo& Class) const { return ClassInfo().InheritsFrom(Class); }
};

// An object with published properties that can be copied and stored.
class TPersistent : public TObject {
    CALVANE_CLASS_INFO()
public:
    // Copies every published value property (and nested sub-object) of
    // Source, which must be of this class or a descendant. Events are not
    // copied.
    virtual void Assign(const TPersistent& Source);
};

enum class TOperation { opInsert, opRemove };

// Component state flags.
enum : unsigned { csLoading = 1, csDesigning = 2, csDestroying = 4 };

class TComponent;
namespace detail {
// SetName for a component that the caller has just created in its owner
// after finding no sibling of that name (the form reader does): the owner's
// components are not searched a second time for that name (a rename that
// passes the inherited SetName another name is checked).
void SetNameOfNew(TComponent& Component, const std::string& Name);
}  // namespace detail

class TComponent : public TPersistent {
    CALVANE_CLASS_INFO()
public:
    // The owner (may be null) takes the new component and frees it with itself.
    explicit TComponent(TComponent* AOwner);
    ~TComponent() override;
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    TComponent* Owner() const { return FOwner; }
    const std::string& Name() const { return FName; }
    // Renames the component. Descendants extend it and call the inherited
    // operation first. Raises Exception when a sibling already has the name.
    virtual void SetName(const std::string& NewName);

    int ComponentCount() const { return static_cast<int>(FComponents.size()); }
    TComponent* Components(int Index) const { return FComponents.at(Index); }
    // Case-insensitive search among the owned components; nullptr if absent.
    // A view, so that a name written as a literal is looked up without a
    // string made for it.
    TComponent* FindComponent(std::string_view AName) const;
    // The owned component AName as a T (for forms read from form files,
    // which have no typed members); nullptr when there is none or it is of
    // another class.
    template <class T>
    T* FindComponentAs(std::string_view AName) const {
        return dynamic_cast<T*>(FindComponent(AName));
    }
    // The same, but raises Exception naming the component and the class
    // wanted when there is none of that class.
    template <class T>
    T& ComponentAs(std::string_view AName) const {
        if (T* c = FindComponentAs<T>(AName)) return *c;
        NoComponentOfClass(AName, std::string(T::StaticClassInfo().Name()));
    }
    void InsertComponent(TComponent* AComponent);
    void RemoveComponent(TComponent* AComponent);
    // Frees all owned components, last first.
    void DestroyComponents();

    unsigned ComponentState() const { return FState & ~kNameKnownFree; }
    bool Designing() const { return (FState & csDesigning) != 0; }
    bool Loading() const { return (FState & csLoading) != 0; }
    // Sets or clears the designing flag of this component and all it owns.
    void SetDesigning(bool Value);
    void SetLoading(bool Value);

    // Called once the stored properties have been read; clears the loading flag.
    virtual void Loaded();

    // Asks AComponent to send this component a removal notice when it is
    // freed (and vice versa), also across owners.
    void FreeNotification(TComponent* AComponent);
    void RemoveFreeNotification(TComponent* AComponent);
    // Insert and removal notices. The base passes the notice on to all
    // owned components.
    virtual void Notification(TComponent* AComponent, TOperation Operation);

    virtual bool IsForm() const { return false; }
    virtual bool IsDataModule() const { return false; }

    // Whether a process that ends after a request must free this component
    // (and with it its form): true unless its destructor only gives memory
    // back, which the system does at once when the process ends. Library
    // classes whose destructors do no more answer false for exactly their
    // own class (OnlyItsOwnClass), so a descendant that frees resources of
    // its own in its destructor is freed as before unless it says otherwise.
    virtual bool MustFreeAtProcessEnd() const { return true; }

    // Names of the handlers bound to events when read from a form file, so
    // that writing the form stores them again.
    const std::map<std::string, std::string>& EventBindings() const { return FEventBindings; }
    void SetEventBinding(std::string Event, std::string Handler) {
        FEventBindings.insert_or_assign(std::move(Event), std::move(Handler));
    }

private:
    friend void detail::SetNameOfNew(TComponent& Component, const std::string& Name);
    // In FState while detail::SetNameOfNew runs: the name is known to be free.
    static constexpr unsigned kNameKnownFree = 0x100;
    [[noreturn]] void NoComponentOfClass(std::string_view AName, const std::string& ClassName) const;
    void SendRemoveNotices();
    void PassNotice(TComponent* AComponent, TOperation Operation);
    TComponent* FOwner = nullptr;
    std::string FName;
    std::vector<TComponent*> FComponents;
    std::vector<TComponent*> FFreeNotifies;
    unsigned FState = 0;
    std::map<std::string, std::string> FEventBindings;
};

// For MustFreeAtProcessEnd: true when Self is a C and not a descendant.
template <class C>
bool OnlyItsOwnClass(const C& Self) {
    return typeid(Self) == typeid(C);
}

namespace detail {
// Counts the components taken out of an owner's list (freed or moved to
// another owner), on every thread. While it stands still, a list of
// components gathered from an owner is still owned as it was.
uint64_t ComponentRemovals();
}  // namespace detail

// Every owned component, then the components of each in turn (depth first).
template <class F>
void ForEachComponent(TComponent& Root, F&& Visit) {
    for (int i = 0; i < Root.ComponentCount(); ++i) {
        TComponent* c = Root.Components(i);
        Visit(*c);
        ForEachComponent(*c, Visit);
    }
}

}  // namespace calvane
