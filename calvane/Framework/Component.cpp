#include "Component.h"

#include <algorithm>
#include <atomic>

#include "SysUtils.h"

namespace calvane {

// ---- TPropInfo / TClassInfo ----------------------------------------------

TPropValue TPropDefault::operator*() const {
    switch (FKind) {
        case kBool: return TPropValue(FInt != 0);
        case kInt: return TPropValue(FInt);
        case kText: return TPropValue(std::string(FText));
        case kList: return TPropValue(std::vector<std::string>());
        case kNone: break;
    }
    return TPropValue();
}

bool TPropDefault::Equals(const TPropValue& V) const {
    switch (FKind) {
        case kBool: {
            const bool* b = std::get_if<bool>(&V);
            return b && *b == (FInt != 0);
        }
        case kInt: {
            const int64_t* i = std::get_if<int64_t>(&V);
            return i && *i == FInt;
        }
        case kText: {
            const std::string* s = std::get_if<std::string>(&V);
            return s && *s == FText;
        }
        case kList: {
            const auto* l = std::get_if<std::vector<std::string>>(&V);
            return l && l->empty();
        }
        case kNone: break;
    }
    return false;
}

bool TPropInfo::IsDefault(const TPersistent& Obj) const {
    if (!Default || !Get) return false;
    return Default.Equals(Get(Obj));
}

namespace {

// The first entry named Name (as Same compares names) of Info's own, then
// of its bases' going up.
template <class Same>
const TPropInfo* FindInChain(const TClassInfo& Info, std::string_view Name, Same SameName) {
    for (const TClassInfo* c = &Info; c; c = c->Parent())
        for (const TPropInfo* p = c->OwnBegin(); p != c->OwnEnd(); ++p)
            if (SameName(p->Name, Name)) return p;
    return nullptr;
}

}  // namespace

const TPropInfo* TClassInfo::FindProp(std::string_view Name) const {
    // The class's own entries first, then its bases' going up: the reader
    // asks mostly for what the class itself publishes, and no class
    // publishes a name that one of its bases does (the tests hold the
    // library to that), so the first match is the only one. Names are
    // written as the table writes them almost always, so the same bytes
    // are looked for first, lengths and first letters before the rest; a
    // class's names differ in more than letter case, so the match found
    // either way is the same.
    auto same = [](std::string_view A, std::string_view B) {
        return A.size() == B.size() && (A.empty() || A[0] == B[0]) && A == B;
    };
    if (const TPropInfo* p = FindInChain(*this, Name, same)) return p;
    return FindInChain(*this, Name, [](std::string_view A, std::string_view B) { return AnsiSameText(A, B); });
}

bool TClassInfo::InheritsFrom(const TClassInfo& Other) const {
    for (const TClassInfo* c = this; c; c = c->Parent())
        if (c == &Other) return true;
    return false;
}

// ---- TPropList ---------------------------------------------------------------

// The levels go from the root class down to the class itself; a level
// with no entries of its own is passed over.
TPropList::iterator::iterator(const TClassInfo* Top, const TClassInfo* Level) : FTop(Top), FLevel(Level) {
    SkipEmptyLevels();
}

void TPropList::iterator::SkipEmptyLevels() {
    while (FLevel && FLevel->OwnBegin() + FIndex == FLevel->OwnEnd()) {
        if (FLevel == FTop) {
            FLevel = nullptr;
        } else {
            // The class one level down: the one whose base this level is.
            const TClassInfo* c = FTop;
            while (c->Parent() != FLevel) c = c->Parent();
            FLevel = c;
        }
        FIndex = 0;
    }
}

TPropList::iterator& TPropList::iterator::operator++() {
    ++FIndex;
    SkipEmptyLevels();
    return *this;
}

TPropList::iterator TPropList::begin() const {
    const TClassInfo* root = FClass;
    while (const TClassInfo* p = root->Parent()) root = p;
    return iterator(FClass, root);
}

size_t TPropList::size() const {
    size_t n = 0;
    for (const TClassInfo* c = FClass; c; c = c->Parent()) n += c->OwnEnd() - c->OwnBegin();
    return n;
}

const TPropInfo* TPropList::operator[](size_t I) const {
    // The class's own entries are the last ones; walk up until I falls
    // among a level's.
    size_t first = size();
    for (const TClassInfo* c = FClass;; c = c->Parent()) {
        first -= c->OwnEnd() - c->OwnBegin();
        if (I >= first) return c->OwnBegin() + (I - first);
    }
}

std::string ComponentName(const TComponent* C) { return C ? C->Name() : std::string(); }

// ---- TObject / TPersistent -----------------------------------------------

const TClassInfo& TObject::StaticClassInfo() {
    static constexpr auto info = TClassBuilder<TObject>("TObject", nullptr).Build();
    return info;
}

const TClassInfo& TObject::ClassInfo() const { return StaticClassInfo(); }

const TClassInfo& TPersistent::StaticClassInfo() {
    static constexpr auto info = TClassBuilder<TPersistent>("TPersistent", &TObject::StaticClassInfo).Build();
    return info;
}

void TPersistent::Assign(const TPersistent& Source) {
    if (!Source.InheritsFrom(ClassInfo()) && !InheritsFrom(Source.ClassInfo()))
        throw Exception("Cannot assign a " + Source.ClassName() + " to a " + ClassName());
    const TClassInfo& common = Source.InheritsFrom(ClassInfo()) ? ClassInfo() : Source.ClassInfo();
    for (const TPropInfo* p : common.Props()) {
        if (p->Kind == TPropKind::Event) continue;
        if (p->Kind == TPropKind::Component) {
            p->SetComponent(*this, p->GetComponent(Source));
            continue;
        }
        if (p->Kind == TPropKind::Object) {
            TPersistent* mine = p->GetObject(*this);
            TPersistent* theirs = p->GetObject(const_cast<TPersistent&>(Source));
            if (mine && theirs) mine->Assign(*theirs);
            continue;
        }
        p->Set(*this, p->Get(Source));
    }
}

// ---- TComponent ----------------------------------------------------------

const TClassInfo& TComponent::StaticClassInfo() {
    static constexpr auto info =
        TClassBuilder<TComponent>("TComponent", &TPersistent::StaticClassInfo).Creatable().Build();
    return info;
}

TComponent::TComponent(TComponent* AOwner) {
    if (AOwner) AOwner->InsertComponent(this);
}

TComponent::~TComponent() {
    FState |= csDestroying;
    SendRemoveNotices();
    DestroyComponents();
    if (FOwner) FOwner->RemoveComponent(this);
}

void TComponent::SendRemoveNotices() {
    // Components that asked to hear of our removal; each drops its link back.
    while (!FFreeNotifies.empty()) {
        TComponent* other = FFreeNotifies.back();
        FFreeNotifies.pop_back();
        auto& back = other->FFreeNotifies;
        back.erase(std::remove(back.begin(), back.end(), this), back.end());
        other->Notification(this, TOperation::opRemove);
    }
}

namespace {
// The name that detail::SetNameOfNew found free, by address: only that very
// string passes unchecked, so a descendant whose rename hands the inherited
// one a name of its own making is checked as ever. Atomic, as threads may
// read forms at once; another thread's name in it only costs the search.
std::atomic<const std::string*> gNameKnownFree{nullptr};
}  // namespace

void TComponent::SetName(const std::string& NewName) {
    if (NewName == FName) return;
    const bool knownFree =
        (FState & kNameKnownFree) != 0 && gNameKnownFree.load(std::memory_order_relaxed) == &NewName;
    FState &= ~kNameKnownFree;
    if (!knownFree && !NewName.empty() && FOwner) {
        TComponent* other = FOwner->FindComponent(NewName);
        if (other && other != this) throw Exception("A component named " + NewName + " already exists");
    }
    FName = NewName;
}

void detail::SetNameOfNew(TComponent& Component, const std::string& Name) {
    // The flag must not outlive this call, also when a descendant's rename
    // raises or never reaches the inherited one.
    gNameKnownFree.store(&Name, std::memory_order_relaxed);
    Component.FState |= TComponent::kNameKnownFree;
    try {
        Component.SetName(Name);
    } catch (...) {
        Component.FState &= ~TComponent::kNameKnownFree;
        throw;
    }
    Component.FState &= ~TComponent::kNameKnownFree;
}

TComponent* TComponent::FindComponent(std::string_view AName) const {
    if (AName.empty()) return nullptr;
    for (TComponent* c : FComponents)
        if (AnsiSameText(c->FName, AName)) return c;
    return nullptr;
}

void TComponent::NoComponentOfClass(std::string_view AName, const std::string& ClassName) const {
    const TComponent* found = FindComponent(AName);
    throw Exception(FName + ": no component \"" + std::string(AName) + "\" of class " + ClassName +
                    (found ? " (it is a " + found->ClassName() + ")" : ""));
}

void TComponent::InsertComponent(TComponent* AComponent) {
    if (AComponent->FOwner) AComponent->FOwner->RemoveComponent(AComponent);
    // An owner rarely keeps a single component: room for a few at once
    // saves the regrowth of every form that a program builds at start-up.
    if (FComponents.capacity() == 0) FComponents.reserve(16);
    FComponents.push_back(AComponent);
    AComponent->FOwner = this;
    if (Designing()) AComponent->SetDesigning(true);
    Notification(AComponent, TOperation::opInsert);
}

namespace {
std::atomic<uint64_t> gComponentRemovals{0};
}  // namespace

uint64_t detail::ComponentRemovals() { return gComponentRemovals.load(std::memory_order_relaxed); }

void TComponent::RemoveComponent(TComponent* AComponent) {
    auto it = std::find(FComponents.begin(), FComponents.end(), AComponent);
    if (it == FComponents.end()) return;
    gComponentRemovals.fetch_add(1, std::memory_order_relaxed);
    Notification(AComponent, TOperation::opRemove);
    FComponents.erase(std::find(FComponents.begin(), FComponents.end(), AComponent));
    AComponent->FOwner = nullptr;
}

void TComponent::DestroyComponents() {
    while (!FComponents.empty()) {
        TComponent* c = FComponents.back();
        delete c;  // its destructor removes it from this list
        if (!FComponents.empty() && FComponents.back() == c) FComponents.pop_back();
    }
}

void TComponent::SetDesigning(bool Value) {
    if (Value) FState |= csDesigning;
    else FState &= ~csDesigning;
    for (TComponent* c : FComponents) c->SetDesigning(Value);
}

void TComponent::SetLoading(bool Value) {
    if (Value) FState |= csLoading;
    else FState &= ~csLoading;
}

void TComponent::Loaded() { FState &= ~csLoading; }

void TComponent::FreeNotification(TComponent* AComponent) {
    if (!AComponent || AComponent == this) return;
    if (std::find(FFreeNotifies.begin(), FFreeNotifies.end(), AComponent) == FFreeNotifies.end())
        FFreeNotifies.push_back(AComponent);
    auto& back = AComponent->FFreeNotifies;
    if (std::find(back.begin(), back.end(), this) == back.end()) back.push_back(this);
}

void TComponent::RemoveFreeNotification(TComponent* AComponent) {
    if (!AComponent) return;
    FFreeNotifies.erase(std::remove(FFreeNotifies.begin(), FFreeNotifies.end(), AComponent), FFreeNotifies.end());
    auto& back = AComponent->FFreeNotifies;
    back.erase(std::remove(back.begin(), back.end(), this), back.end());
}

void TComponent::Notification(TComponent* AComponent, TOperation Operation) {
    if (Operation == TOperation::opRemove) RemoveFreeNotification(AComponent);
    // Most components own none: they end here, without the frame the
    // forwarding needs (each insert into a form reaches every component).
    if (!FComponents.empty()) PassNotice(AComponent, Operation);
}

// Passes the notice on so that siblings holding references can drop them.
// A handler may add or remove components meanwhile, so the notice goes to
// the list as it was (a short list is copied without allocating), less the
// components that are no longer owned here when their turn comes: a
// handler may have freed them.
void TComponent::PassNotice(TComponent* AComponent, TOperation Operation) {
    const size_t n = FComponents.size();
    TComponent* few[16];
    std::vector<TComponent*> many;
    TComponent* const* owned = few;
    if (n <= 16) std::copy(FComponents.begin(), FComponents.end(), few);
    else owned = (many = FComponents).data();
    const uint64_t removals = gComponentRemovals.load(std::memory_order_relaxed);
    size_t i = 0;
    // While nothing was taken out of any owner, every one is still here.
    for (; i < n && gComponentRemovals.load(std::memory_order_relaxed) == removals; ++i)
        if (owned[i] != AComponent) owned[i]->Notification(AComponent, Operation);
    for (; i < n; ++i)
        if (owned[i] != AComponent && std::find(FComponents.begin(), FComponents.end(), owned[i]) != FComponents.end())
            owned[i]->Notification(AComponent, Operation);
}

}  // namespace calvane
