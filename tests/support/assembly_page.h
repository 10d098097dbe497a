#pragma once

#include "assembly/page_assembly.h"
#include "shell/activity_log.h"
#include "shell/session_state.h"
#include "text/line_file.h"

#include "core/assembly/assembly_fakes.h"
#include "fakes/fake_form.h"
#include "support/temp_folder.h"

#include <string>
#include <vector>

namespace qf::test {

// One page under assembly with fakes: the program folder, a run's page folder and final output folder
// in a temporary folder, the fake window with the defaults, pictures sized by name.
struct AssemblyPage
{
    FakeClock clock{{2024, 12, 14, 9, 47, 12}};
    FakeForm form{clock};
    ActivityLog log{form};
    TempFolder app;
    SessionState session{app.path()};
    FakePictureSize pictures;
    FakeXmlCheck xml_check;
    PageAssembler assembler{PageAssemblyParts{form, log, clock, session, pictures, xml_check}};
    std::filesystem::path page_folder = app / "products" / "run" / "subject" / "page-1";
    std::filesystem::path final_folder = app / "products" / "run" / "final-output-folder";

    AssemblyPage()
    {
        set_assembly_defaults(form);
        make_folder(page_folder);
        make_folder(final_folder);
    }

    void write_template(const std::string& text) const { write_file_atomic(app / "template-1.xml", text); }
    void write_output(const std::vector<std::string>& lines) const { write_lines(page_folder / "a-output.txt", lines); }
    void write_details(const std::vector<std::string>& lines) const { write_lines(page_folder / "details.txt", lines); }
    void write_picture(const std::string& name, const std::string& bytes = "JPEG") const
    {
        write_file_atomic(page_folder / name, bytes);
    }
};

} // namespace qf::test
