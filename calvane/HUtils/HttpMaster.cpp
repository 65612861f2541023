/*
 * Writes the frame of an HTML page to the current engine and registers the properties of the page
 * component and its body colours. Put buffers the opening tags in a TPageText. It flushes the
 * buffer before each of the two events, so their handlers' output lands after what came before,
 * and flushes once more at the end. PutRefresh and PutBodyTag add the optional META refresh and
 * the BODY attributes to the same buffer.
 */
#include "HttpMaster.h"

#include <calvane/HttpEng/RequestApi.h>

#include "PageText.h"

namespace calvane {

const TClassInfo& TBodyColors::StaticClassInfo() {
    using C = TBodyColors;
    static constexpr auto info = TClassBuilder<C>("TBodyColors", &TPersistent::StaticClassInfo)
                                     .Int<&C::BackGround, &C::SetBackGround>("BackGround", int64_t(clNone))
                                     .Int<&C::Text, &C::SetText>("Text", int64_t(clNone))
                                     .Int<&C::Link, &C::SetLink>("Link", int64_t(clNone))
                                     .Int<&C::VisitedLink, &C::SetVisitedLink>("VisitedLink", int64_t(clNone))
                                     .Int<&C::ActiveLink, &C::SetActiveLink>("ActiveLink", int64_t(clNone))
                                     .Build();
    return info;
}

const TClassInfo& THttpMaster::StaticClassInfo() {
    using C = THttpMaster;
    using ColorsGetter = TBodyColors& (C::*)();
    static constexpr auto info =
        TClassBuilder<C>("THttpMaster", &TComponent::StaticClassInfo)
            .Object<static_cast<ColorsGetter>(&C::Colors)>("Colors")
            .String<&C::Address, &C::SetAddress>("Address")
            .String<&C::Title, &C::SetTitle>("Title")
            .String<&C::HeadOptions, &C::SetHeadOptions>("HeadOptions")
            .String<&C::BodyOptions, &C::SetBodyOptions>("BodyOptions")
            .Event<THtmlHeadEvent, &C::OnHtmlHead, &C::SetOnHtmlHead>("OnHtmlHead", "THtmlHeadEvent")
            .Event<THtmlBodyEvent, &C::OnHtmlBody, &C::SetOnHtmlBody>("OnHtmlBody", "THtmlBodyEvent")
            .String<&C::Background, &C::SetBackground>("Background")
            .Int<&C::RefreshInterval, &C::SetRefreshInterval>("RefreshInterval")
            .Creatable()
            .Build();
    return info;
}

THttpMaster::THttpMaster(TComponent* AOwner) : TComponent(AOwner) {}

// The frame goes out in three Puts, one before each event and one after.
void THttpMaster::Put() {
    TPageText page;
    page.PutLine({"<HTML>"});
    if (FHeadOptions.empty()) page.PutLine({"<HEAD>"});
    else page.PutLine({"<HEAD ", FHeadOptions, ">"});
    // Only a positive interval writes the refresh element; zero or a negative value leaves it out.
    if (FRefreshInterval > 0) PutRefresh(page);
    page.PutLine({"<TITLE>", FTitle, "</TITLE>"});
    // An unset event skips the flush, so the buffer keeps growing until the next flush.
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
    // The address line follows the closing HTML tag.
    if (!FAddress.empty()) page.PutLine({"<ADDRESS>", FAddress, "</ADDRESS>"});
    page.Flush();
}

// The refresh reloads the same program with the same query string. The
// query string is whatever the client sent, so it is escaped: unescaped, a
// crafted link would close the attribute and inject markup.
void THttpMaster::PutRefresh(TPageText& Page) {
    // With interval 30 and an empty query string, the attribute reads 30; URL= followed by the
    // executable path and nothing more.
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
    // The table's order fixes the attribute order, BGCOLOR through ALINK; each colour equal to
    // clNone is left out.
    for (const auto& c : colors)
        if (c.Value != clNone) Page.Append({c.Attribute, WWWColor(c.Value)});
    if (!FBodyOptions.empty()) Page.Append({" ", FBodyOptions});
    // The tag ends with its own CR LF through Append rather than PutLine.
    Page.Append({">\r\n"});
}

}  // namespace calvane
