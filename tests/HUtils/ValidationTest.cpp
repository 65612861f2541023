// The README's how-to for validation: a failed check shows the form again
// with the error and what the user typed (remembered, escaped); a passed
// check answers without the form.
#include <gtest/gtest.h>

#include <calvane/HUtils/HUtils.h>

#include "HUtils/TestEngine.h"

namespace calvane {
namespace {

// The how-to's page, as the README shows it.
void SignUpPage(THttpInput& Email) {
    std::string error;
    if (RequestMethod() == "POST") {
        const std::string address = Trim(Email.Get());
        if (address.find('@') == std::string::npos) {
            error = "Please give an e-mail address, not \"" + address + "\".";
        } else {
            PutLine("<P>Thank you, " + EncodeSpecChar(address) + ".</P>");
            return;
        }
    }
    if (!error.empty()) PutLine("<P CLASS=\"error\">" + EncodeSpecChar(error) + "</P>");
    StartForm(ScriptName());
    Email.Put();
    SubmitButton("Send", "Send");
    EndForm();
}

TEST(ValidationHowTo, FailedCheckShowsTheFormAgainWithWhatWasTyped) {
    struct Case {
        const char* Method;
        std::string FormData;
        std::string Page;
    };
    const std::string form = "<FORM METHOD=\"POST\" ACTION=\"/cgi-bin/signup\">\r\n";
    const std::string send = "<INPUT TYPE=SUBMIT NAME=\"Send\" VALUE=\"Send\"></FORM>\r\n";
    const Case cases[] = {
        {"GET", "", form + "<INPUT NAME=\"Email\" TYPE=\"TEXT\">" + send},
        {"POST", "Email=ann%3Cb%3E",
         "<P CLASS=\"error\">Please give an e-mail address, not &#34;ann&#60;b&#62;&#34;.</P>\r\n" + form +
             "<INPUT NAME=\"Email\" TYPE=\"TEXT\" VALUE=\"ann&#60;b&#62;\">" + send},
        {"POST", "Email=+ann%40example.org+", "<P>Thank you, ann@example.org.</P>\r\n"},
    };
    for (const Case& c : cases) {
        testing::TMemoryEngine engine(c.FormData, {{"REQUEST METHOD", c.Method}, {"SCRIPT NAME", "/cgi-bin/signup"}});
        THttpInput email(nullptr);
        email.SetName("Email");
        email.SetAutoRemember(true);
        SignUpPage(email);
        EXPECT_EQ(engine.Out, c.Page) << c.Method << " " << c.FormData;
    }
}

}  // namespace
}  // namespace calvane
