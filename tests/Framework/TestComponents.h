// Test-only component classes with their own property tables: every kind of
// published property (Boolean, integer, text, enumeration, string list,
// nested persistent sub-object, event), a rename override and a journal of
// the framework's calls (Loaded, notices, destruction) to check against.
#pragma once

#include <string>
#include <vector>

#include <calvane/Framework/Framework.h>

namespace calvane_test {

using namespace calvane;

// What the test components saw, in order: "loaded:<name>", "free:<name>",
// "remove:<receiver>:<removed>".
std::vector<std::string>& Journal();

enum TTestAlign { alNone, alTop, alClient };

// A persistent sub-object, owned by its component and nested in the form file.
class TTestFont : public TPersistent {
    CALVANE_CLASS_INFO()
public:
    const std::string& Face() const { return FFace; }
    void SetFace(const std::string& Value) { FFace = Value; }
    int32_t Size() const { return FSize; }
    void SetSize(int32_t Value) { FSize = Value; }
    const TNotifyEvent& OnChange() const { return FOnChange; }
    void SetOnChange(TNotifyEvent Value) { FOnChange = std::move(Value); }

private:
    std::string FFace = "Arial";
    int32_t FSize = 10;
    TNotifyEvent FOnChange;
};

class TTestWidget : public TComponent {
    CALVANE_CLASS_INFO()
public:
    explicit TTestWidget(TComponent* AOwner) : TComponent(AOwner) {}
    ~TTestWidget() override;

    bool Active() const { return FActive; }
    void SetActive(bool Value) { FActive = Value; }
    int32_t Count() const { return FCount; }
    void SetCount(int32_t Value) { FCount = Value; }
    // No declared default: always stored.
    int32_t Limit() const { return FLimit; }
    void SetLimit(int32_t Value) { FLimit = Value; }
    const std::string& Caption() const { return FCaption; }
    void SetCaption(const std::string& Value) { FCaption = Value; }
    TTestAlign Align() const { return FAlign; }
    void SetAlign(TTestAlign Value) { FAlign = Value; }
    const TStringList& Lines() const { return FLines; }
    void SetLines(const TStringList& Value) { FLines.Assign(Value); }
    TTestFont& Font() { return FFont; }
    const TNotifyEvent& OnClick() const { return FOnClick; }
    void SetOnClick(TNotifyEvent Value) { FOnClick = std::move(Value); }

    // Like a control whose caption follows its name until set otherwise.
    void SetName(const std::string& NewName) override;
    void Loaded() override;
    // Whether the loading flag was still set when Loaded ran.
    bool LoadingInLoaded() const { return FLoadingInLoaded; }
    int LoadedCount() const { return FLoadedCount; }

private:
    bool FActive = false;
    int32_t FCount = 0;
    int32_t FLimit = 100;
    std::string FCaption;
    TTestAlign FAlign = alNone;
    TStringList FLines;
    TTestFont FFont;
    TNotifyEvent FOnClick;
    bool FLoadingInLoaded = false;
    int FLoadedCount = 0;
};

// Holds a reference to a component of any owner and drops it on its removal.
class TTestWatcher : public TComponent {
    CALVANE_CLASS_INFO()
public:
    explicit TTestWatcher(TComponent* AOwner) : TComponent(AOwner) {}
    ~TTestWatcher() override;
    TComponent* Target() const { return FTarget; }
    void SetTarget(TComponent* Value);
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    TComponent* FTarget = nullptr;
};

// Keeps its name without the blanks around it, as a component that tidies
// the names given to it would: the inherited rename sees another name.
class TTrimmedName : public TComponent {
    CALVANE_CLASS_INFO()
public:
    explicit TTrimmedName(TComponent* AOwner) : TComponent(AOwner) {}
    void SetName(const std::string& NewName) override;
};

class TTestForm : public TForm {
    CALVANE_CLASS_INFO()
public:
    explicit TTestForm(TComponent* AOwner) : TForm(AOwner) {}
    ~TTestForm() override;
    void Loaded() override;
};

// A form that builds one of its components in code, as a typed field.
class TFixedForm : public TForm {
    CALVANE_CLASS_INFO()
public:
    explicit TFixedForm(TComponent* AOwner);
    TTestWidget* Widget = nullptr;
};

// Makes the test classes known to form files (idempotent).
void RegisterTestClasses();

}  // namespace calvane_test
