// THttpInput: one form field, a single-line INPUT (text, password, hidden) or,
// with more than one row, a TEXTAREA; optionally refilled from the value the
// user submitted.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <calvane/Framework/Framework.h>

namespace calvane {

class TPageText;

enum TInputType { iHidden, iPassword, iText };

class THttpInput : public TComponent {
    CALVANE_CLASS_INFO()
public:
    // Freeing it only gives memory back (see TComponent).
    bool MustFreeAtProcessEnd() const override { return !OnlyItsOwnClass(*this); }
    explicit THttpInput(TComponent* AOwner);

    // VariableName follows the component's name until the developer sets
    // another one.
    void SetName(const std::string& NewName) override;

    bool AutoRemember() const { return FAutoRemember; }
    void SetAutoRemember(bool Value) { FAutoRemember = Value; }
    const std::string& VariableName() const { return FVariableName; }
    void SetVariableName(const std::string& Value) { FVariableName = Value; }
    TInputType InputType() const { return FInputType; }
    void SetInputType(TInputType Value) { FInputType = Value; }
    int32_t Rows() const { return FRows; }
    void SetRows(int32_t Value) { FRows = Value; }
    int32_t Cols() const { return FCols; }
    void SetCols(int32_t Value) { FCols = Value; }
    int32_t MaxLength() const { return FMaxLength; }
    void SetMaxLength(int32_t Value) { FMaxLength = Value; }
    bool Disabled() const { return FDisabled; }
    void SetDisabled(bool Value) { FDisabled = Value; }
    const std::string& DefaultText() const { return FDefaultText; }
    void SetDefaultText(const std::string& Value) { FDefaultText = Value; }
    const TStringList& DefaultTextArea() const { return FDefaultTextArea; }
    TStringList& DefaultTextArea() { return FDefaultTextArea; }
    void SetDefaultTextArea(const TStringList& Value) { FDefaultTextArea.Assign(Value); }

    // Writes the field. With AutoRemember the values are the submitted ones
    // and are escaped, since they come from the client; DefaultText and
    // DefaultTextArea are the application's and are written as they stand.
    virtual void Put();
    // Put under another variable name; VariableName is restored afterwards.
    void PutAs(const std::string& AVariableName);
    // The submitted value ("" when absent).
    std::string Get();
    std::string GetAs(const std::string& AVariableName);
    // The submitted value as lines; the caller owns the list.
    std::unique_ptr<TStringList> GetStringList();
    std::unique_ptr<TStringList> GetStringListAs(const std::string& AVariableName);

private:
    // The lines a field shows, as views; the first few are held without an
    // allocation, since a field nearly always shows one line or a handful.
    class TLines {
    public:
        void Add(std::string_view Line);
        void RemoveLast();
        size_t Count() const { return FCount; }
        std::string_view operator[](size_t I) const { return I < kInline ? FInline[I] : FMore[I - kInline]; }
        std::string_view Last() const { return (*this)[FCount - 1]; }

    private:
        static constexpr size_t kInline = 8;
        std::string_view FInline[kInline];
        std::vector<std::string_view> FMore;
        size_t FCount = 0;
    };

    void Values(std::string& Submitted, TLines& Lines) const;
    std::string_view Shown(std::string_view Line, std::string& Escaped) const;
    void PutTextAreaTag(TPageText& Page) const;
    void PutInputTag(TPageText& Page, const TLines& Lines) const;

    bool FAutoRemember = false;
    TInputType FInputType = iText;
    std::string FVariableName;
    std::string FPreviousName;
    int32_t FRows = 1;
    int32_t FCols = 0;
    int32_t FMaxLength = 0;
    bool FDisabled = false;
    std::string FDefaultText;
    TStringList FDefaultTextArea;
};

}  // namespace calvane
