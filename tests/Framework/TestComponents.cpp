/*
 * Builds the property tables of the test classes, defines their overridden behaviour and registers
 * them so form files can name them. Each StaticClassInfo builds its table once, as a
 * function-local constexpr that chains TClassBuilder calls onto the parent class's table. The
 * destructors of the widget, watcher and test form and the Loaded overrides append entries to the
 * shared Journal, so tests can check the order of framework calls. TTestWatcher also journals
 * every opRemove notice it receives, whatever the owner of the removed component.
 */
#include "TestComponents.h"

namespace calvane_test {

std::vector<std::string>& Journal() {
    // Never destroyed: forms freed at program end still write to it.
    static auto* j = new std::vector<std::string>();
    return *j;
}

const TClassInfo& TTestFont::StaticClassInfo() {
    // The second argument of each property is its declared default, here matching the field
    // initializers: Face "Arial" and Size 10.
    static constexpr auto info =
        TClassBuilder<TTestFont>("TTestFont", &TPersistent::StaticClassInfo)
            .String<&TTestFont::Face, &TTestFont::SetFace>("Face", "Arial")
            .Int<&TTestFont::Size, &TTestFont::SetSize>("Size", int64_t(10))
            .Event<TNotifyEvent, &TTestFont::OnChange, &TTestFont::SetOnChange>("OnChange", "TNotifyEvent")
            .Build();
    return info;
}

const TClassInfo& TTestWidget::StaticClassInfo() {
    static constexpr std::string_view kAlignNames[] = {"alNone", "alTop", "alClient"};
    static constexpr auto info =
        TClassBuilder<TTestWidget>("TTestWidget", &TComponent::StaticClassInfo)
            .Bool<&TTestWidget::Active, &TTestWidget::SetActive>("Active", false)
            .Int<&TTestWidget::Count, &TTestWidget::SetCount>("Count", int64_t(0))
            .Int<&TTestWidget::Limit, &TTestWidget::SetLimit>("Limit")
            .String<&TTestWidget::Caption, &TTestWidget::SetCaption>("Caption", "")
            .Enum<&TTestWidget::Align, &TTestWidget::SetAlign>("Align", kAlignNames, int64_t(alNone))
            .Strings<&TTestWidget::Lines, &TTestWidget::SetLines>("Lines")
            .Object<&TTestWidget::Font>("Font")
            .Event<TNotifyEvent, &TTestWidget::OnClick, &TTestWidget::SetOnClick>("OnClick", "TNotifyEvent")
            .Creatable()
            .Build();
    return info;
}

TTestWidget::~TTestWidget() { Journal().push_back("free:" + Name()); }

void TTestWidget::SetName(const std::string& NewName) {
    // This is decided before the rename: a caption that is empty or still equal to the old name
    // follows the new one, so caption "W1" on W1 renamed to "Go" becomes "Go", while caption "Run"
    // stays.
    const bool follows = FCaption.empty() || FCaption == Name();
    TComponent::SetName(NewName);
    if (follows) FCaption = NewName;
}

void TTestWidget::Loaded() {
    // Loading() is read before TComponent::Loaded runs, recording whether the loading flag was
    // still set on entry.
    FLoadingInLoaded = Loading();
    ++FLoadedCount;
    TComponent::Loaded();
    Journal().push_back("loaded:" + Name());
}

const TClassInfo& TTestWatcher::StaticClassInfo() {
    static constexpr auto info =
        TClassBuilder<TTestWatcher>("TTestWatcher", &TComponent::StaticClassInfo).Creatable().Build();
    return info;
}

TTestWatcher::~TTestWatcher() { Journal().push_back("free:" + Name()); }

void TTestWatcher::SetTarget(TComponent* Value) {
    // Unregistering from the old target first means that a later removal of that component no
    // longer reaches this watcher.
    if (FTarget) FTarget->RemoveFreeNotification(this);
    FTarget = Value;
    if (FTarget) FTarget->FreeNotification(this);
}

void TTestWatcher::Notification(TComponent* AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    if (Operation != TOperation::opRemove) return;
    Journal().push_back("remove:" + Name() + ":" + AComponent->Name());
    // Clearing FTarget keeps the watcher from holding a pointer to the component being removed.
    if (AComponent == FTarget) FTarget = nullptr;
}

const TClassInfo& TTrimmedName::StaticClassInfo() {
    static constexpr auto info =
        TClassBuilder<TTrimmedName>("TTrimmedName", &TComponent::StaticClassInfo).Creatable().Build();
    return info;
}

void TTrimmedName::SetName(const std::string& NewName) { TComponent::SetName(Trim(NewName)); }

const TClassInfo& TTestForm::StaticClassInfo() {
    static constexpr auto info = TClassBuilder<TTestForm>("TTestForm", &TForm::StaticClassInfo).Creatable().Build();
    return info;
}

TTestForm::~TTestForm() { Journal().push_back("free:" + Name()); }

void TTestForm::Loaded() {
    TForm::Loaded();
    Journal().push_back("loaded:" + Name());
}

const TClassInfo& TFixedForm::StaticClassInfo() {
    static constexpr auto info = TClassBuilder<TFixedForm>("TFixedForm", &TForm::StaticClassInfo).Creatable().Build();
    return info;
}

// The widget is owned by the form and gets its name and Count 7 here in code, before any form file
// is read.
TFixedForm::TFixedForm(TComponent* AOwner) : TForm(AOwner) {
    Widget = new TTestWidget(this);
    Widget->SetName("Widget");
    Widget->SetCount(7);
}

void RegisterTestClasses() {
    RegisterClass(TTestWidget::StaticClassInfo());
    RegisterClass(TTestWatcher::StaticClassInfo());
    RegisterClass(TTrimmedName::StaticClassInfo());
    RegisterClass(TTestForm::StaticClassInfo());
    RegisterClass(TFixedForm::StaticClassInfo());
}

}  // namespace calvane_test
