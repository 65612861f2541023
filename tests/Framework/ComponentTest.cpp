// Ownership, names, component state, removal notices and property tables.
#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

#include "TestComponents.h"

using namespace calvane;
using namespace calvane_test;

namespace {

class ComponentTest : public ::testing::Test {
protected:
    // Each test starts with an empty journal, so its expectations see only its own entries.
    void SetUp() override { Journal().clear(); }

    template <class T>
    static T* Make(TComponent* Owner, const std::string& Name) {
        // With a null Owner the caller owns the component and must delete it.
        T* c = new T(Owner);
        c->SetName(Name);
        return c;
    }
};

std::vector<std::string> PropNames(const TClassInfo& Info) {
    std::vector<std::string> r;
    // Names in the order Props() gives, the bases' properties first.
    for (const TPropInfo* p : Info.Props()) r.emplace_back(p->Name);
    return r;
}

TEST_F(ComponentTest, FreeingTheOwnerFreesWhatItOwnsLastFirst) {
    auto* owner = Make<TTestWidget>(nullptr, "Owner");
    Make<TTestWidget>(owner, "A");
    auto* b = Make<TTestWidget>(owner, "B");
    Make<TTestWidget>(b, "B1");
    Make<TTestWidget>(owner, "C");
    ASSERT_EQ(owner->ComponentCount(), 3);
    EXPECT_EQ(b->Owner(), owner);

    delete owner;
    // The owner logs its own free first; its components follow last first (C, B, A), and B's own
    // B1 is freed within B's free, right after it.
    EXPECT_EQ(Journal(), (std::vector<std::string>{"free:Owner", "free:C", "free:B", "free:B1", "free:A"}));
}

TEST_F(ComponentTest, FreeingAComponentRemovesItFromItsOwner) {
    TComponent owner(nullptr);
    auto* a = Make<TTestWidget>(&owner, "A");
    Make<TTestWidget>(&owner, "B");
    delete a;
    ASSERT_EQ(owner.ComponentCount(), 1);
    EXPECT_EQ(owner.Components(0)->Name(), "B");
    // Deleting a component takes it out of its owner's list, so the owner's later destruction does
    // not reach it again.
    EXPECT_EQ(owner.FindComponent("A"), nullptr);
}

TEST_F(ComponentTest, RemovalNoticeReachesAWatcherOfAnotherOwner) {
    TComponent formX(nullptr), formY(nullptr);
    auto* watcher = Make<TTestWatcher>(&formX, "Watcher");
    auto* other = Make<TTestWatcher>(&formX, "Other");  // a sibling of the watcher, not registered
    auto* target = Make<TTestWidget>(&formY, "Target");
    // SetTarget registers the watcher for the target's removal notice; the unregistered sibling
    // Other gets none, as the journal shows.
    watcher->SetTarget(target);
    Journal().clear();

    delete target;
    EXPECT_EQ(watcher->Target(), nullptr);
    // The notice comes after the target's free entry, and the watcher clears its reference.
    EXPECT_EQ(Journal(), (std::vector<std::string>{"free:Target", "remove:Watcher:Target"}));
    (void)other;
}

TEST_F(ComponentTest, FreeingTheTargetsOwnerNotifiesTheWatcher) {
    TComponent formX(nullptr);
    auto* watcher = Make<TTestWatcher>(&formX, "Watcher");
    auto* formY = new TComponent(nullptr);
    // The target is freed only through freeing its owner, and the notice still arrives.
    watcher->SetTarget(Make<TTestWidget>(formY, "Target"));
    delete formY;
    EXPECT_EQ(watcher->Target(), nullptr);
}

TEST_F(ComponentTest, AWatcherFreedFirstIsNotNotifiedLater) {
    // Freeing the watcher must unregister it: the target's later removal
    // would otherwise call into a freed object.
    TComponent formY(nullptr);
    auto* target = Make<TTestWidget>(&formY, "Target");
    auto* formX = new TComponent(nullptr);
    Make<TTestWatcher>(formX, "Watcher")->SetTarget(target);
    delete formX;
    Journal().clear();
    delete target;
    // Only the target's free is logged: the freed watcher hears nothing.
    EXPECT_EQ(Journal(), (std::vector<std::string>{"free:Target"}));
}

TEST_F(ComponentTest, RemoveFreeNotificationStopsTheNotice) {
    TComponent formX(nullptr), formY(nullptr);
    auto* watcher = Make<TTestWatcher>(&formX, "Watcher");
    auto* target = Make<TTestWidget>(&formY, "Target");
    target->FreeNotification(watcher);
    // Removing the registration before the free means no remove entry is logged.
    target->RemoveFreeNotification(watcher);
    Journal().clear();
    delete target;
    EXPECT_EQ(Journal(), (std::vector<std::string>{"free:Target"}));
}

TEST_F(ComponentTest, OwnerPassesRemovalNoticesToItsComponents) {
    // A sibling holding a reference hears of the removal without registering.
    TComponent form(nullptr);
    auto* watcher = Make<TTestWatcher>(&form, "Watcher");
    auto* target = Make<TTestWidget>(&form, "Target");
    Journal().clear();
    delete target;
    EXPECT_EQ(Journal(), (std::vector<std::string>{"free:Target", "remove:Watcher:Target"}));
    (void)watcher;
}

// Notes the insert notices it hears, and frees Victim at the first.
class TFreesOnInsert : public TComponent {
public:
    using TComponent::TComponent;
    // Freed and set to null at the first insert notice, so later notices do not free it again.
    TComponent* Victim = nullptr;
    void Notification(TComponent* AComponent, TOperation Operation) override {
        // The base handles the notice before Victim is freed.
        TComponent::Notification(AComponent, Operation);
        if (Operation != TOperation::opInsert) return;
        Journal().push_back("insert:" + Name());
        delete std::exchange(Victim, nullptr);
    }
};

TEST_F(ComponentTest, ANoticePassesOverASiblingFreedByAnEarlierOne) {
    TComponent form(nullptr);
    auto* freer = Make<TFreesOnInsert>(&form, "Freer");
    freer->Victim = Make<TFreesOnInsert>(&form, "Victim");
    Make<TFreesOnInsert>(&form, "Last");
    Journal().clear();
    // A new component sends an insert notice to each existing sibling in order. Freer frees Victim
    // during that walk, so the walk must pass over Victim without touching it, and Last still
    // hears. Freer, Last and the new component remain.
    new TComponent(&form);  // its insert notice frees Victim on the way
    EXPECT_EQ(Journal(), (std::vector<std::string>{"insert:Freer", "insert:Last"}));
    EXPECT_EQ(form.ComponentCount(), 3);
}

TEST_F(ComponentTest, NamesAreUniqueAmongSiblingsIgnoringCase) {
    TComponent owner(nullptr), elsewhere(nullptr);
    auto* a = Make<TComponent>(&owner, "Engine");
    auto* b = Make<TComponent>(&owner, "Other");
    EXPECT_EQ(owner.FindComponent("ENGINE"), a);
    // A name already held by a sibling in any letter case is refused with an Exception, and the
    // old name stays.
    EXPECT_THROW(b->SetName("engine"), Exception);
    EXPECT_EQ(b->Name(), "Other");
    EXPECT_NO_THROW(a->SetName("ENGINE"));  // renaming itself is fine
    // Uniqueness holds only among components of the same owner.
    EXPECT_NO_THROW(Make<TComponent>(&elsewhere, "Engine"));
}

TEST_F(ComponentTest, TypedLookupByName) {
    // A form read from a form file has no typed members: its components are
    // looked up by name and class.
    TComponent form(nullptr);
    form.SetName("Form");
    auto* widget = Make<TTestWidget>(&form, "Widget");
    Make<TTestWatcher>(&form, "Watcher");
    EXPECT_EQ(form.FindComponentAs<TTestWidget>("WIDGET"), widget);
    EXPECT_EQ(&form.ComponentAs<TTestWidget>("Widget"), widget);
    // A lookup returns null when the name is missing or the component is not of the asked class or
    // a class derived from it; ComponentAs throws instead.
    EXPECT_EQ(form.FindComponentAs<TComponent>("Widget"), widget);  // a base class fits too
    EXPECT_EQ(form.FindComponentAs<TTestWidget>("Watcher"), nullptr);
    EXPECT_EQ(form.FindComponentAs<TTestWidget>("Missing"), nullptr);
    const struct {
        const char* Name;
        const char* Message;
    } cases[] = {
        {"Missing", "Form: no component \"Missing\" of class TTestWidget"},
        {"Watcher", "Form: no component \"Watcher\" of class TTestWidget (it is a TTestWatcher)"},
    };
    for (const auto& c : cases) {
        try {
            form.ComponentAs<TTestWidget>(c.Name);
            ADD_FAILURE() << c.Name;
        } catch (const Exception& e) {
            EXPECT_STREQ(e.what(), c.Message);
        }
    }
}

TEST_F(ComponentTest, InsertingIntoAnotherOwnerMovesTheComponent) {
    TComponent first(nullptr), second(nullptr);
    auto* c = Make<TTestWidget>(&first, "C");
    // Inserting into another owner takes the component out of its old owner's list.
    second.InsertComponent(c);
    EXPECT_EQ(first.ComponentCount(), 0);
    EXPECT_EQ(second.ComponentCount(), 1);
    EXPECT_EQ(c->Owner(), &second);
}

TEST_F(ComponentTest, DesigningFlagReachesOwnedAndLaterInsertedComponents) {
    TComponent form(nullptr);
    auto* a = Make<TComponent>(&form, "A");
    auto* a1 = Make<TComponent>(a, "A1");
    // The flag reaches the whole owned tree, and components added later take it from their owner.
    form.SetDesigning(true);
    auto* b = Make<TComponent>(&form, "B");
    EXPECT_TRUE(a->Designing());
    EXPECT_TRUE(a1->Designing());
    EXPECT_TRUE(b->Designing());
    form.SetDesigning(false);
    EXPECT_FALSE(a1->Designing());
}

TEST_F(ComponentTest, FormAndDataModuleTests) {
    TForm form(nullptr);
    TDataModule module(nullptr);
    TComponent plain(nullptr);
    EXPECT_TRUE(form.IsForm());
    EXPECT_FALSE(form.IsDataModule());
    EXPECT_TRUE(module.IsDataModule());
    EXPECT_FALSE(module.IsForm());
    EXPECT_FALSE(plain.IsForm() || plain.IsDataModule());
    TTestForm derived(nullptr);
    EXPECT_TRUE(derived.IsForm());
    EXPECT_TRUE(derived.InheritsFrom(TForm::StaticClassInfo()));
}

// Pre-order walk of the owned tree; the root itself is not visited.
TEST_F(ComponentTest, ForEachComponentWalksDepthFirst) {
    TComponent root(nullptr);
    auto* a = Make<TComponent>(&root, "A");
    Make<TComponent>(a, "A1");
    Make<TComponent>(&root, "B");
    std::vector<std::string> seen;
    ForEachComponent(root, [&](TComponent& c) { seen.push_back(c.Name()); });
    EXPECT_EQ(seen, (std::vector<std::string>{"A", "A1", "B"}));
}

TEST_F(ComponentTest, DescendantTableExtendsItsBaseInPublishedOrder) {
    EXPECT_EQ(PropNames(TForm::StaticClassInfo()), (std::vector<std::string>{"Caption", "WindowState", "Visible"}));
    // TTestForm publishes nothing of its own, so its list equals TForm's.
    EXPECT_EQ(PropNames(TTestForm::StaticClassInfo()), PropNames(TForm::StaticClassInfo()));
    EXPECT_EQ(PropNames(TTestWidget::StaticClassInfo()),
              (std::vector<std::string>{"Active", "Count", "Limit", "Caption", "Align", "Lines", "Font", "OnClick"}));
    // Property lookup ignores letter case.
    const TPropInfo* p = TTestWidget::StaticClassInfo().FindProp("aCTIVE");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->Name, "Active");
    EXPECT_EQ(TTestWidget::StaticClassInfo().FindProp("Colour"), nullptr);
    EXPECT_FALSE(TTestWidget::StaticClassInfo().FindProp("Limit")->Default.has_value());
}

// Tables made by the compiler: a class below a class below TTestWidget,
// whose own bases publish nothing.
constexpr auto kMiddle = TClassBuilder<TTestWidget>("TMiddle", &TTestWidget::StaticClassInfo)
                             .Int<&TTestWidget::Count, &TTestWidget::SetCount>("P0", 0)
                             .Int<&TTestWidget::Count, &TTestWidget::SetCount>("P1", 10)
                             .Build();
// The parent is given as a function returning the table, as &TTestWidget::StaticClassInfo is.
const TClassInfo& Middle() { return kMiddle; }
constexpr auto kBottom =
    TClassBuilder<TTestWidget>("TBottom", &Middle).Int<&TTestWidget::Count, &TTestWidget::SetCount>("Q0", 20).Build();

// The list of all properties is its bases' in order, then its own; levels
// that publish nothing are passed over, and reading it by index, from the
// front or the back gives what going through it gives.
TEST(ClassTable, PropertiesOfEveryLevelInPublishedOrder) {
    std::vector<std::string> expected = PropNames(TTestWidget::StaticClassInfo());
    for (const char* own : {"P0", "P1", "Q0"}) expected.push_back(own);
    EXPECT_EQ(PropNames(kBottom), expected);
    const TPropList all = kBottom.Props();
    ASSERT_EQ(all.size(), expected.size());
    size_t i = 0;
    // Indexing gives the same entries as iterating, position by position.
    for (const TPropInfo* p : all) EXPECT_EQ(all[i++], p) << i;
    EXPECT_EQ(all.front(), TTestWidget::StaticClassInfo().Props().front());
    // TBottom has one own property, so the last entry is its first own one.
    EXPECT_EQ(all.back(), kBottom.OwnBegin());
    EXPECT_EQ(kBottom.Parent(), &kMiddle);
    EXPECT_TRUE(kBottom.InheritsFrom(TComponent::StaticClassInfo()));
    EXPECT_FALSE(kMiddle.InheritsFrom(kBottom));
    // Lookups reach every level, and each entry reads through its own
    // accessor with its own default.
    EXPECT_EQ(kBottom.FindProp("q0"), kBottom.OwnBegin());
    // Entries found are the ones in the declaring level's own table: P1 is the second entry of
    // kMiddle.
    EXPECT_EQ(kBottom.FindProp("p1"), kMiddle.OwnBegin() + 1);
    EXPECT_EQ(kBottom.FindProp("Active"), TTestWidget::StaticClassInfo().FindProp("Active"));
    EXPECT_EQ(kBottom.FindProp("Q"), nullptr);
    TTestWidget w(nullptr);
    w.SetCount(20);
    // Q0's default 20 equals Count 20. P1, read through the same Count accessor, has default 10
    // and so differs; P0 reads Count, 20.
    EXPECT_TRUE(kBottom.FindProp("Q0")->IsDefault(w));
    EXPECT_FALSE(kBottom.FindProp("P1")->IsDefault(w));
    EXPECT_EQ(std::get<int64_t>(kBottom.FindProp("P0")->Get(w)), 20);
    // A class whose chain publishes nothing has an empty list.
    const TPropList none = TComponent::StaticClassInfo().Props();
    // TComponent's chain publishes nothing, so begin equals end.
    EXPECT_TRUE(none.empty());
    EXPECT_TRUE(none.begin() == none.end());
}

// A class TMany below TTestWidget publishing the first Count of these
// names, each an integer whose default is ten times its place, and a class
// below it publishing one more: with Count 0 the middle level is empty.
constexpr std::string_view kManyNames[] = {"P0",  "P1",  "P2",  "P3",  "P4",  "P5",  "P6",
                                           "P7",  "P8",  "P9",  "P10", "P11", "P12", "P13",
                                           "P14", "P15", "P16", "P17", "P18", "P19", "P20"};
template <size_t Count, size_t I = 0, class Builder>
constexpr auto WithCounts(const Builder& B) {
    if constexpr (I == Count)
        return B.Build();
    else
        return WithCounts<Count, I + 1>(
            B.template Int<&TTestWidget::Count, &TTestWidget::SetCount>(kManyNames[I], int64_t(I * 10)));
}
template <size_t Count>
struct Many {
    // One table per Count, with TBelowMany and its property Z (default 99) below it.
    static constexpr auto kTable = WithCounts<Count>(TClassBuilder<TTestWidget>("TMany", &TTestWidget::StaticClassInfo));
    static const TClassInfo& Table() { return kTable; }
    static constexpr auto kBelow =
        TClassBuilder<TTestWidget>("TBelowMany", &Table).Int<&TTestWidget::Count, &TTestWidget::SetCount>("Z", 99).Build();
};

template <size_t Count>
void ExpectManyInOrderWithTheirDefaults() {
    const TClassInfo& below = Many<Count>::kBelow;
    std::vector<std::string> expected = PropNames(TTestWidget::StaticClassInfo());
    const size_t base = expected.size();
    for (size_t i = 0; i < Count; ++i) expected.emplace_back(kManyNames[i]);
    expected.emplace_back("Z");
    EXPECT_EQ(PropNames(below), expected) << Count;
    const TPropList all = below.Props();
    ASSERT_EQ(all.size(), expected.size()) << Count;
    size_t at = 0;
    for (const TPropInfo* p : all) EXPECT_EQ(all[at++], p) << Count << " " << at;
    EXPECT_EQ(all.back(), below.OwnBegin()) << Count;
    for (size_t i = 0; i < Count; ++i) {
        // The middle level's entries follow the base's entries in place base + i.
        const TPropInfo* p = all[base + i];
        EXPECT_TRUE(p->Default == TPropValue(int64_t(i * 10))) << Count << " " << i;
        std::string lower(kManyNames[i]);
        // Lowercasing the first letter also checks that lookup ignores case at every level.
        lower[0] = 'p';
        EXPECT_EQ(below.FindProp(lower), p) << Count << " " << i;
    }
    EXPECT_TRUE(below.FindProp("z")->Default == TPropValue(int64_t(99))) << Count;
}

TEST(ClassTable, ManyPropertiesKeepTheirOrderAndDefaults) {
    // With Count 0 the middle level is empty and must be passed over; with 21 properties it is
    // full.
    ExpectManyInOrderWithTheirDefaults<0>();
    ExpectManyInOrderWithTheirDefaults<1>();
    ExpectManyInOrderWithTheirDefaults<std::size(kManyNames)>();
}

// A table keeps views of the texts it is given, so a class name or a String
// default given as a std::string (gone once the statement that describes the
// class ends, when the table is not a constant) is refused when the program
// is compiled; the same text as a literal is taken.
template <class Text, class = void>
struct NamesAClass : std::false_type {};
// Chosen only when building a TClassBuilder from Text compiles, so value reports whether the
// builder takes that type.
template <class Text>
struct NamesAClass<Text,
                   std::void_t<decltype(TClassBuilder<TTestWidget>(std::declval<Text>(), &TComponent::StaticClassInfo))>>
    : std::true_type {};
template <class Text, class = void>
struct TakesAStringDefault : std::false_type {};
// Likewise, true only when String accepts Text as the default.
template <class Text>
struct TakesAStringDefault<Text, std::void_t<decltype(TClassBuilder<TTestWidget>("TW", &TComponent::StaticClassInfo)
                                                          .String<&TTestWidget::Caption, &TTestWidget::SetCaption>(
                                                              "Caption", std::declval<Text>()))>> : std::true_type {};
// A reference to a char array, as a string literal gives, is taken; std::string is refused by
// value or reference.
static_assert(NamesAClass<const char (&)[3]>::value);
static_assert(!NamesAClass<std::string>::value && !NamesAClass<const std::string&>::value);
static_assert(TakesAStringDefault<const char (&)[3]>::value);
static_assert(!TakesAStringDefault<std::string>::value && !TakesAStringDefault<const std::string&>::value);

// A declared default equals a value only of its own kind and content, as the
// value it makes does; none equals nothing.
TEST(PropDefault, EqualsOnlyTheValueOfItsKind) {
    using L = std::vector<std::string>;
    const struct {
        TPropDefault Default;
        TPropValue Value;
        bool Equal;
    } cases[] = {
        {TPropDefault::Of(true), true, true},
        {TPropDefault::Of(true), false, false},
        {TPropDefault::Of(false), false, true},
        {TPropDefault::Of(true), int64_t(1), false},
        {TPropDefault::Of(int64_t(0)), int64_t(0), true},
        {TPropDefault::Of(int64_t(0)), false, false},
        {TPropDefault::Of(int64_t(-5)), int64_t(-5), true},
        {TPropDefault::Of(int64_t(-5)), int64_t(5), false},
        {TPropDefault::Of(std::string_view("Arial")), std::string("Arial"), true},
        {TPropDefault::Of(std::string_view("Arial")), std::string("arial"), false},
        {TPropDefault::Of(std::string_view("Arial")), std::string("Arial "), false},
        {TPropDefault::Of(std::string_view()), std::string(), true},
        {TPropDefault::Of(std::string_view()), L{}, false},
        {TPropDefault::EmptyList(), L{}, true},
        {TPropDefault::EmptyList(), L{""}, false},
        {TPropDefault::EmptyList(), std::string(), false},
        {TPropDefault(), false, false},
        {TPropDefault(), std::string(), false},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        EXPECT_EQ(c.Default.Equals(c.Value), c.Equal) << "case " << i;
        // Reading through has_value and dereference must give the same answers as Equals.
        EXPECT_EQ(c.Default.has_value() && *c.Default == c.Value, c.Equal) << "case " << i;
    }
}

TEST_F(ComponentTest, DefaultsAreRecognisedPerProperty) {
    TTestWidget w(nullptr);
    const TClassInfo& info = w.ClassInfo();
    EXPECT_TRUE(info.FindProp("Active")->IsDefault(w));
    EXPECT_TRUE(info.FindProp("Lines")->IsDefault(w));
    // Limit declares no default, so even its starting value is not counted as default.
    EXPECT_FALSE(info.FindProp("Limit")->IsDefault(w));  // no declared default
    w.SetActive(true);
    TStringList l;
    l.Add("x");
    w.SetLines(l);
    EXPECT_FALSE(info.FindProp("Active")->IsDefault(w));
    EXPECT_FALSE(info.FindProp("Lines")->IsDefault(w));
}

TEST_F(ComponentTest, AssignCopiesValuesAndSubObjectsButNotEvents) {
    TTestWidget src(nullptr), dst(nullptr);
    src.SetActive(true);
    src.SetCount(3);
    src.SetAlign(alClient);
    TStringList l;
    l.SetText("one\r\ntwo\r\n");
    src.SetLines(l);
    src.Font().SetFace("Courier");
    src.SetOnClick([](TObject*) {});
    dst.Assign(src);
    EXPECT_TRUE(dst.Active());
    EXPECT_EQ(dst.Count(), 3);
    EXPECT_EQ(dst.Align(), alClient);
    EXPECT_EQ(dst.Lines().Text(), "one\r\ntwo\r\n");
    // Sub-objects such as Font are copied by their content.
    EXPECT_EQ(dst.Font().Face(), "Courier");
    // Events are not copied: the destination's OnClick stays empty.
    EXPECT_FALSE(static_cast<bool>(dst.OnClick()));

    TTestWatcher unrelated(nullptr);
    // Assigning from a class unrelated to the destination throws.
    EXPECT_THROW(dst.Assign(unrelated), Exception);
}

TEST_F(ComponentTest, LoadedAllCallsLoadedOnEveryComponentRootFirst) {
    TTestForm form(nullptr);
    form.SetName("Form");
    auto* a = Make<TTestWidget>(&form, "A");
    auto* a1 = Make<TTestWidget>(a, "A1");
    auto* b = Make<TTestWidget>(&form, "B");
    LoadedAll(form);
    // The root's Loaded runs first, then the owned tree depth-first, each once.
    EXPECT_EQ(Journal(), (std::vector<std::string>{"loaded:Form", "loaded:A", "loaded:A1", "loaded:B"}));
    for (TTestWidget* w : {a, a1, b}) {
        EXPECT_EQ(w->LoadedCount(), 1) << w->Name();
        // Loading is still set while Loaded runs and is cleared afterwards, for the form too.
        EXPECT_TRUE(w->LoadingInLoaded()) << w->Name();
        EXPECT_FALSE(w->Loading()) << w->Name();
    }
    EXPECT_FALSE(form.Loading());
}

// A component whose Loaded frees one sibling and hands another to a new
// owner: neither may then have its Loaded called (the freed one would be
// used after it was freed, which the sanitizer builds report).
class TTidier : public TComponent {
public:
    TTidier(TComponent* AOwner, TComponent* Doomed, TComponent* Moved, TComponent* NewOwner)
        : TComponent(AOwner), FDoomed(Doomed), FMoved(Moved), FNewOwner(NewOwner) {}
    void Loaded() override {
        // The base Loaded runs first; then one sibling is freed and another moved to NewOwner.
        TComponent::Loaded();
        delete FDoomed;
        FNewOwner->InsertComponent(FMoved);
    }

private:
    TComponent* FDoomed;
    TComponent* FMoved;
    TComponent* FNewOwner;
};

TEST_F(ComponentTest, LoadedAllPassesOverComponentsThatAnEarlierLoadedFreedOrMoved) {
    TTestForm form(nullptr);
    form.SetName("Form");
    TTestForm elsewhere(nullptr);
    auto* doomed = Make<TTestWidget>(nullptr, "Doomed");
    auto* moved = Make<TTestWidget>(nullptr, "Moved");
    auto* tidier = new TTidier(&form, doomed, moved, &elsewhere);
    // Inserted after the tidier, so both come after it in the form's list and would be reached
    // after its Loaded.
    form.InsertComponent(doomed);
    form.InsertComponent(moved);
    auto* last = Make<TTestWidget>(&form, "Last");
    LoadedAll(form);
    // TTidier logs nothing itself; Doomed's free follows the form's Loaded, and only Last is
    // loaded afterwards.
    EXPECT_EQ(Journal(), (std::vector<std::string>{"loaded:Form", "free:Doomed", "loaded:Last"}));
    EXPECT_EQ(moved->LoadedCount(), 0);
    // The moved component is now under the other form and was never loaded by this walk.
    EXPECT_EQ(moved->Owner(), &elsewhere);
    // The tidier's own Loading flag is still cleared after its Loaded freed and moved its
    // siblings.
    EXPECT_FALSE(tidier->Loading());
    EXPECT_EQ(last->LoadedCount(), 1);
}

}  // namespace
