#include "TestComponents.h"

namespace calvane_test {

std::vector<std::string>& Journal() {
    // Never destroyed: forms freed at program end still write to it.
    static auto* j = new std::vector<std::string>();
    return *j;
}

const TClassInfo& TTestFont::StaticClassInfo() {
    static const TClassInfo& info = TClassBuilder<TTestFont>("TTestFont", &TPersistent::StaticClassInfo())
                                       .String("Face", &TTestFont::Face, &TTestFont::SetFace, std::string("Arial"))
                                       .Int("Size", &TTestFont::Size, &TTestFont::SetSize, int64_t(10))
                                       .Event<TNotifyEvent>("OnChange", &TTestFont::OnChange,
                                                            &TTestFont::SetOnChange, "TNotifyEvent")
                                       .BuildStatic();
    return info;
}

const TClassInfo& TTestWidget::StaticClassInfo() {
    static constexpr std::string_view kAlignNames[] = {"alNone", "alTop", "alClient"};
    static const TClassInfo& info =
        TClassBuilder<TTestWidget>("TTestWidget", &TComponent::StaticClassInfo())
            .Bool("Active", &TTestWidget::Active, &TTestWidget::SetActive, false)
            .Int("Count", &TTestWidget::Count, &TTestWidget::SetCount, int64_t(0))
            .Int("Limit", &TTestWidget::Limit, &TTestWidget::SetLimit)
            .String("Caption", &TTestWidget::Caption, &TTestWidget::SetCaption, std::string())
            .Enum("Align", &TTestWidget::Align, &TTestWidget::SetAlign, kAlignNames, int64_t(alNone))
            .Strings("Lines", &TTestWidget::Lines, &TTestWidget::SetLines)
            .Object("Font", &TTestWidget::Font)
            .Event<TNotifyEvent>("OnClick", &TTestWidget::OnClick, &TTestWidget::SetOnClick, "TNotifyEvent")
            .Creatable()
            .BuildStatic();
    return info;
}

TTestWidget::~TTestWidget() { Journal().push_back("free:" + Name()); }

void TTestWidget::SetName(const std::string& NewName) {
    const bool follows = FCaption.empty() || FCaption == Name();
    TComponent::SetName(NewName);
    if (follows) FCaption = NewName;
}

void TTestWidget::Loaded() {
    FLoadingInLoaded = Loading();
    ++FLoadedCount;
    TComponent::Loaded();
    Journal().push_back("loaded:" + Name());
}

const TClassInfo& TTestWatcher::StaticClassInfo() {
    static const TClassInfo& info =
        TClassBuilder<TTestWatcher>("TTestWatcher", &TComponent::StaticClassInfo()).Creatable().BuildStatic();
    return info;
}

TTestWatcher::~TTestWatcher() { Journal().push_back("free:" + Name()); }

void TTestWatcher::SetTarget(TComponent* Value) {
    if (FTarget) FTarget->RemoveFreeNotification(this);
    FTarget = Value;
    if (FTarget) FTarget->FreeNotification(this);
}

void TTestWatcher::Notification(TComponent* AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    if (Operation != TOperation::opRemove) return;
    Journal().push_back("remove:" + Name() + ":" + AComponent->Name());
    if (AComponent == FTarget) FTarget = nullptr;
}

const TClassInfo& TTestForm::StaticClassInfo() {
    static const TClassInfo& info =
        TClassBuilder<TTestForm>("TTestForm", &TForm::StaticClassInfo()).Creatable().BuildStatic();
    return info;
}

TTestForm::~TTestForm() { Journal().push_back("free:" + Name()); }

void TTestForm::Loaded() {
    TForm::Loaded();
    Journal().push_back("loaded:" + Name());
}

const TClassInfo& TFixedForm::StaticClassInfo() {
    static const TClassInfo& info =
        TClassBuilder<TFixedForm>("TFixedForm", &TForm::StaticClassInfo()).Creatable().BuildStatic();
    return info;
}

TFixedForm::TFixedForm(TComponent* AOwner) : TForm(AOwner) {
    Widget = new TTestWidget(this);
    Widget->SetName("Widget");
    Widget->SetCount(7);
}

void RegisterTestClasses() {
    RegisterClass(TTestWidget::StaticClassInfo());
    RegisterClass(TTestWatcher::StaticClassInfo());
    RegisterClass(TTestForm::StaticClassInfo());
    RegisterClass(TFixedForm::StaticClassInfo());
}

}  // namespace calvane_test
