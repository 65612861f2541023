// THttpMaster: the frame of one HTML page (HTML, HEAD, TITLE, BODY, an
// optional refresh and address line) around the application's own content,
// and TBodyColors, the five page colours of its BODY tag.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include <calvane/Framework/Framework.h>
#include <calvane/HttpEng/HtmlHelpers.h>

namespace calvane {

class TPageText;

// The colours of the BODY tag; clNone leaves an attribute out.
class TBodyColors : public TPersistent {
    CALVANE_CLASS_INFO()
public:
    TColor BackGround() const { return FBackGround; }
    void SetBackGround(TColor Value) { FBackGround = Value; }
    TColor Text() const { return FText; }
    void SetText(TColor Value) { FText = Value; }
    TColor Link() const { return FLink; }
    void SetLink(TColor Value) { FLink = Value; }
    TColor VisitedLink() const { return FVisitedLink; }
    void SetVisitedLink(TColor Value) { FVisitedLink = Value; }
    TColor ActiveLink() const { return FActiveLink; }
    void SetActiveLink(TColor Value) { FActiveLink = Value; }

private:
    TColor FBackGround = clNone;
    TColor FText = clNone;
    TColor FLink = clNone;
    TColor FVisitedLink = clNone;
    TColor FActiveLink = clNone;
};

// Called inside the head, after the title; and inside the body.
using THtmlHeadEvent = std::function<void()>;
using THtmlBodyEvent = std::function<void()>;

class THttpMaster : public TComponent {
    CALVANE_CLASS_INFO()
public:
    // Freeing it only gives memory back (see TComponent).
    bool MustFreeAtProcessEnd() const override { return !OnlyItsOwnClass(*this); }
    explicit THttpMaster(TComponent* AOwner);

    // The component's own colours object; SetColors copies into it.
    TBodyColors& Colors() { return FColors; }
    const TBodyColors& Colors() const { return FColors; }
    void SetColors(const TBodyColors& Value) { FColors.Assign(Value); }
    const std::string& Address() const { return FAddress; }
    void SetAddress(const std::string& Value) { FAddress = Value; }
    const std::string& Title() const { return FTitle; }
    void SetTitle(const std::string& Value) { FTitle = Value; }
    const std::string& HeadOptions() const { return FHeadOptions; }
    void SetHeadOptions(const std::string& Value) { FHeadOptions = Value; }
    const std::string& BodyOptions() const { return FBodyOptions; }
    void SetBodyOptions(const std::string& Value) { FBodyOptions = Value; }
    const THtmlHeadEvent& OnHtmlHead() const { return FOnHtmlHead; }
    void SetOnHtmlHead(THtmlHeadEvent Value) { FOnHtmlHead = std::move(Value); }
    const THtmlBodyEvent& OnHtmlBody() const { return FOnHtmlBody; }
    void SetOnHtmlBody(THtmlBodyEvent Value) { FOnHtmlBody = std::move(Value); }
    const std::string& Background() const { return FBackground; }
    void SetBackground(const std::string& Value) { FBackground = Value; }
    int32_t RefreshInterval() const { return FRefreshInterval; }
    void SetRefreshInterval(int32_t Value) { FRefreshInterval = Value; }

    // Writes one complete page frame to the calling thread's current engine,
    // calling OnHtmlHead and OnHtmlBody for the content. The property texts
    // are the application's and are written as they stand; only the query
    // string that the refresh element repeats comes from the request and is
    // escaped.
    void Put();

private:
    void PutRefresh(TPageText& Page);
    void PutBodyTag(TPageText& Page) const;

    TBodyColors FColors;
    std::string FAddress;
    std::string FTitle;
    std::string FHeadOptions;
    std::string FBodyOptions;
    THtmlHeadEvent FOnHtmlHead;
    THtmlBodyEvent FOnHtmlBody;
    std::string FBackground;
    int32_t FRefreshInterval = 0;
};

}  // namespace calvane
