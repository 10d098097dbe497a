/*
 * Provides a ready page assembler for tests, wired to fakes and to real folders in a temporary
 * place. Constructing AssemblyPage fills the form's default texts and creates the folders; a test
 * then writes the template, output, details and pictures, and calls the assembler on the two
 * folders. Input travels through the disk and the fake form, so both must be prepared before the
 * assembler is called.
 */
#pragma once

#include "core/assembly/page_assembler.h"
#include "core/files/line_file.h"
#include "core/run/activity_log.h"
#include "core/run/session_state.h"

#include "fakes/fake_clock.h"
#include "fakes/fake_form.h"
#include "fakes/fake_picture_size.h"
#include "fakes/fake_text_decoder.h"
#include "fakes/fake_xml_check.h"
#include "support/temp_folder.h"

#include <string>
#include <vector>

namespace qf::test {

// The window's default texts of the fields the page assembly reads that the fake form leaves empty.
inline void set_assembly_defaults(Form& form)
{
    const std::pair<controls::TextBox, const char*> defaults[] = {
        {controls::PromptH1Title, "write a 4 to 6 word variation on best "},
        {controls::PromptH1Paragraph, "write 2 paragraphs about "},
        {controls::PromptH2Title, "write a title about what to look for in "},
        {controls::PromptParagraph1, "write a paragraph about what to look for in "},
        {controls::PromptH3Title, "write a title about how we test "},
        {controls::PromptParagraph2, "write a paragraph about how we test "},
        {controls::PromptMiscSummary, "write 4 questions and answers about "},
        {controls::PromptProductSummary, "write me a 2 paragraph review about "},
        {controls::PromptProductMake, "write a shortened title for "},
        {controls::PromptBestSummary, "write a 4 to 5 worded sentence on features about "},
        {controls::WebsiteDomain, "https://www.example.com"},
        {controls::WebsiteImagesFolder, "https://www.example.com/wp-content/uploads/2024/04/"},
    };
    for (const auto& [field, text] : defaults) {
        form.set_text(field, text);
    }
}

// One page under assembly with fakes: the program folder, a run's page folder and final output folder
// in a temporary folder, the fake window with the defaults, pictures sized by name.
struct AssemblyPage
{
    // The start time is fixed, so results do not depend on when the test runs. The order of the
    // members matters from here on: the form is built from the clock, the log from the form, the
    // session from the temporary folder and the assembler from all of the parts, so none may move
    // above what it uses.
    FakeClock clock{{2024, 12, 14, 9, 47, 12}};
    FakeForm form{clock};
    ActivityLog log{form};
    TempFolder app;
    SessionState session{app.path()};
    FakePictureSize pictures;
    FakeXmlCheck xml_check;
    FakeTextDecoder decoder;
    PageAssembler assembler{PageAssemblyParts{form, log, clock, session, pictures, xml_check, decoder}};
    std::filesystem::path page_folder = app / "products" / "run" / "subject" / "page-1";
    // Sits beside the subject folder within the run, not within the page folder.
    std::filesystem::path final_folder = app / "products" / "run" / "final-output-folder";

    AssemblyPage()
    {
        // Runs once the members exist, so a test that wants another text sets it on the form after
        // construction.
        set_assembly_defaults(form);
        make_folder(page_folder);
        make_folder(final_folder);
    }

    // Goes to the root of the program folder, the path the session was given; the other writers
    // use the page folder.
    void write_template(const std::string& text) const { write_file_atomic(app / "template-1.xml", text); }
    void write_output(const std::vector<std::string>& lines) const { write_lines(page_folder / "a-output.txt", lines); }
    void write_details(const std::vector<std::string>& lines) const { write_lines(page_folder / "details.txt", lines); }
    // The default bytes are no real picture, which is enough while sizes come from
    // FakePictureSize; code that decodes the file needs a real JPEG.
    void write_picture(const std::string& name, const std::string& bytes = "JPEG") const
    {
        write_file_atomic(page_folder / name, bytes);
    }
};

} // namespace qf::test
