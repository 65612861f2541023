// THttpSelect: one SELECT element of an HTML form with its OPTION elements,
// optionally marking the options the user submitted.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <calvane/Framework/Framework.h>

namespace calvane {

class TPageText;

enum TUnits { uPixel, uChar };

// Called for every option: ShowedText starts as the option's value; the
// handler may change the text, the marks and the error message.
using TCustomiseOptionEvent =
    std::function<void(std::string& ShowedText, bool& Selected, bool& Disabled, std::string& ErrorMessage)>;

class THttpSelect : public TComponent {
    CALVANE_CLASS_INFO()
public:
    // Freeing it only gives memory back (see TComponent).
    bool MustFreeAtProcessEnd() const override { return !OnlyItsOwnClass(*this); }
    explicit THttpSelect(TComponent* AOwner);
    ~THttpSelect() override;

    // VariableName follows the component's name until the developer sets
    // another one.
    void SetName(const std::string& NewName) override;

    bool AutoRemember() const { return FAutoRemember; }
    void SetAutoRemember(bool Value) { FAutoRemember = Value; }
    const TStringList& Items() const { return FItems; }
    TStringList& Items() { return FItems; }
    void SetItems(const TStringList& Value) { FItems.Assign(Value); }
    bool MultipleChoice() const { return FMultipleChoice; }
    void SetMultipleChoice(bool Value) { FMultipleChoice = Value; }
    const std::string& VariableName() const { return FVariableName; }
    void SetVariableName(const std::string& Value) { FVariableName = Value; }
    const std::string& Selection() const { return FSelection; }
    void SetSelection(const std::string& Value) { FSelection = Value; }
    int32_t NumberShown() const { return FNumberShown; }
    void SetNumberShown(int32_t Value) { FNumberShown = Value; }
    int32_t Width() const { return FWidth; }
    void SetWidth(int32_t Value) { FWidth = Value; }
    int32_t Height() const { return FHeight; }
    void SetHeight(int32_t Value) { FHeight = Value; }
    TUnits Units() const { return FUnits; }
    void SetUnits(TUnits Value) { FUnits = Value; }
    const TCustomiseOptionEvent& OnCustomiseOption() const { return FOnCustomiseOption; }
    void SetOnCustomiseOption(TCustomiseOptionEvent Value) { FOnCustomiseOption = std::move(Value); }

    // The three steps of writing a list; descendants add options of their
    // own between StartSelect and EndSelect. PutOption needs StartSelect to
    // have run for the same list. Values, shown texts and messages are the
    // application's and are written without escaping; submitted values are
    // only compared, never written.
    void StartSelect();
    void PutOption(const std::string& Value);
    // PutOption for a value that comes from data (a dataset's field): the
    // value, and the shown text unless OnCustomiseOption changed it, are
    // written as text (EncodeSpecChar); the selection compares the value
    // itself.
    void PutDataOption(const std::string& Value);
    void EndSelect();

    // StartSelect, one option per line of Items, EndSelect.
    virtual void Put();
    // Put under another variable name; VariableName is restored afterwards.
    void PutAs(const std::string& AVariableName);
    // The submitted value ("" when absent).
    std::string Get();
    std::string GetAs(const std::string& AVariableName);
    // The submitted values, one line per chosen option; the caller owns the list.
    std::unique_ptr<TStringList> GetStringList();
    std::unique_ptr<TStringList> GetStringListAs(const std::string& AVariableName);

private:
    void StartSelect(TPageText& Page);
    void PutOptionText(TPageText& Page, const std::string& Value, bool Escape);
    static void PutOptionTail(TPageText& Page, const std::string& Shown, bool Selected, bool Disabled,
                              const std::string& Error);
    void EndSelect(TPageText& Page);
    bool FAutoRemember = false;
    // The submitted values, present only between StartSelect and EndSelect.
    std::unique_ptr<TStringList> FRemembered;
    TStringList FItems;
    bool FMultipleChoice = false;
    std::string FPreviousName;
    std::string FVariableName;
    std::string FSelection;
    int32_t FWidth = 0;
    int32_t FNumberShown = 0;
    int32_t FHeight = 0;
    TUnits FUnits = uPixel;
    TCustomiseOptionEvent FOnCustomiseOption;
};

}  // namespace calvane
