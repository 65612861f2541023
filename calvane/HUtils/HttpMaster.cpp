#include "HttpMaster.h"

#include <calvane/HttpEng/RequestApi.h>

namespace calvane {

const TClassInfo& TBodyColors::StaticClassInfo() {
    using C = TBodyColors;
    static const TClassInfo info = TClassBuilder<C>("TBodyColors", &TPersistent::StaticClassInfo())
                                       .Int("BackGround", &C::BackGround, &C::SetBackGround, int64_t(clNone))
                                       .Int("Text", &C::Text, &C::SetText, int64_t(clNone))
                                       .Int("Link", &C::Link, &C::SetLink, int64_t(clNone))
                                       .Int("VisitedLink", &C::VisitedLink, &C::SetVisitedLink, int64_t(clNone))
                                       .Int("ActiveLink", &C::ActiveLink, &C::SetActiveLink, int64_t(clNone))
                                       .Build();
    return info;
}

const TClassInfo& THttpMaster::StaticClassInfo() {
    using C = THttpMaster;
    using ColorsGetter = TBodyColors& (C::*)();
    static const TClassInfo info =
        TClassBuilder<C>("THttpMaster", &TComponent::StaticClassInfo())
            .Object("Colors", static_cast<ColorsGetter>(&C::Colors))
            .String("Address", &C::Address, &C::SetAddress)
            .String("Title", &C::Title, &C::SetTitle)
            .String("HeadOptions", &C::HeadOptions, &C::SetHeadOptions)
            .String("BodyOptions", &C::BodyOptions, &C::SetBodyOptions)
            .Event<THtmlHeadEvent>("OnHtmlHead", &C::OnHtmlHead, &C::SetOnHtmlHead, "THtmlHeadEvent")
            .Event<THtmlBodyEvent>("OnHtmlBody", &C::OnHtmlBody, &C::SetOnHtmlBody, "THtmlBodyEvent")
            .String("Background", &C::Background, &C::SetBackground)
            .Int("RefreshInterval", &C::RefreshInterval, &C::SetRefreshInterval)
            .Creatable()
            .Build();
    return info;
}

THttpMaster::THttpMaster(TComponent* AOwner) : TComponent(AOwner) {}

void THttpMaster::Put() {
    PutLine("<HTML>");
    PutLine(FHeadOptions.empty() ? std::string("<HEAD>") : "<HEAD " + FHeadOptions + ">");
    if (FRefreshInterval > 0) PutRefresh();
    PutLine("<TITLE>" + FTitle + "</TITLE>");
    if (FOnHtmlHead) FOnHtmlHead();
    PutLine("</HEAD>");
    PutLine(BodyTag());
    if (FOnHtmlBody) FOnHtmlBody();
    PutLine("</BODY>");
    PutLine("</HTML>");
    if (!FAddress.empty()) PutLine("<ADDRESS>" + FAddress + "</ADDRESS>");
}

// The refresh reloads the same program with the same query string. The
// query string is whatever the client sent, so it is escaped: unescaped, a
// crafted link would close the attribute and inject markup.
void THttpMaster::PutRefresh() {
    calvane::Put("<META HTTP-EQUIV=\"Refresh\" CONTENT=\"" + IntToStr(FRefreshInterval) + "; URL=" +
                 ExecutablePath());
    const std::string query = QueryString();
    if (!query.empty()) calvane::Put("?" + EncodeSpecChar(query));
    PutLine("\">");
}

std::string THttpMaster::BodyTag() const {
    std::string tag = "<BODY";
    if (!FBackground.empty()) tag += " BACKGROUND=\"" + FBackground + "\"";
    const struct {
        const char* Attribute;
        TColor Value;
    } colors[] = {{" BGCOLOR=", FColors.BackGround()},
                  {" TEXT=", FColors.Text()},
                  {" LINK=", FColors.Link()},
                  {" VLINK=", FColors.VisitedLink()},
                  {" ALINK=", FColors.ActiveLink()}};
    for (const auto& c : colors)
        if (c.Value != clNone) tag += c.Attribute + WWWColor(c.Value);
    if (!FBodyOptions.empty()) tag += " " + FBodyOptions;
    return tag + ">";
}

}  // namespace calvane
