#include "HttpMaster.h"

#include <calvane/HttpEng/RequestApi.h>

#include "PageText.h"

namespace calvane {

const TClassInfo& TBodyColors::StaticClassInfo() {
    using C = TBodyColors;
    static const TClassInfo& info = TClassBuilder<C>("TBodyColors", &TPersistent::StaticClassInfo())
                                       .Int("BackGround", &C::BackGround, &C::SetBackGround, int64_t(clNone))
                                       .Int("Text", &C::Text, &C::SetText, int64_t(clNone))
                                       .Int("Link", &C::Link, &C::SetLink, int64_t(clNone))
                                       .Int("VisitedLink", &C::VisitedLink, &C::SetVisitedLink, int64_t(clNone))
                                       .Int("ActiveLink", &C::ActiveLink, &C::SetActiveLink, int64_t(clNone))
                                       .BuildStatic();
    return info;
}

const TClassInfo& THttpMaster::StaticClassInfo() {
    using C = THttpMaster;
    using ColorsGetter = TBodyColors& (C::*)();
    static const TClassInfo& info =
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
            .BuildStatic();
    return info;
}

THttpMaster::THttpMaster(TComponent* AOwner) : TComponent(AOwner) {}

// The frame goes out in three Puts, one before each event and one after.
void THttpMaster::Put() {
    TPageText page;
    page.PutLine({"<HTML>"});
    if (FHeadOptions.empty()) page.PutLine({"<HEAD>"});
    else page.PutLine({"<HEAD ", FHeadOptions, ">"});
    if (FRefreshInterval > 0) PutRefresh(page);
    page.PutLine({"<TITLE>", FTitle, "</TITLE>"});
    if (FOnHtmlHead) {
        page.Flush();
        FOnHtmlHead();
    }
    page.PutLine({"</HEAD>"});
    PutBodyTag(page);
    if (FOnHtmlBody) {
        page.Flush();
        FOnHtmlBody();
    }
    page.PutLine({"</BODY>"});
    page.PutLine({"</HTML>"});
    if (!FAddress.empty()) page.PutLine({"<ADDRESS>", FAddress, "</ADDRESS>"});
    page.Flush();
}

// The refresh reloads the same program with the same query string. The
// query string is whatever the client sent, so it is escaped: unescaped, a
// crafted link would close the attribute and inject markup.
void THttpMaster::PutRefresh(TPageText& Page) {
    Page.Put({"<META HTTP-EQUIV=\"Refresh\" CONTENT=\"", TDecimal(FRefreshInterval), "; URL=", ExecutablePath()});
    const std::string query = QueryString();
    if (!query.empty()) Page.Put({"?", EncodeSpecChar(query)});
    Page.PutLine({"\">"});
}

void THttpMaster::PutBodyTag(TPageText& Page) const {
    Page.Put({"<BODY"});
    if (!FBackground.empty()) Page.Append({" BACKGROUND=\"", FBackground, "\""});
    const struct {
        const char* Attribute;
        TColor Value;
    } colors[] = {{" BGCOLOR=", FColors.BackGround()},
                  {" TEXT=", FColors.Text()},
                  {" LINK=", FColors.Link()},
                  {" VLINK=", FColors.VisitedLink()},
                  {" ALINK=", FColors.ActiveLink()}};
    for (const auto& c : colors)
        if (c.Value != clNone) Page.Append({c.Attribute, WWWColor(c.Value)});
    if (!FBodyOptions.empty()) Page.Append({" ", FBodyOptions});
    Page.Append({">\r\n"});
}

}  // namespace calvane
