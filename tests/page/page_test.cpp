// The animation page of morvane-preview and morvane-export: names escaped as
// text, and what each source of frames puts in the page for its script.
#include "page/page.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "page/html_escape.h"
#include "support/result_table.h"

namespace {

size_t CountOf(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

bool Has(const std::string& page, const std::string& part)
{
    return page.find(part) != std::string::npos;
}

}  // namespace

TEST(Page, NamesAreEscapedAsHtmlText)
{
    const ResultTable<std::string> names = {
        {"walk01", "walk01"},
        {"<script>alert(1)</script>", "&lt;script&gt;alert(1)&lt;/script&gt;"},
        {"\"quoted\" 'single'", "&quot;quoted&quot; &#39;single&#39;"},
        {"a & b &amp;", "a &amp; b &amp;amp;"},
        {"", ""},
    };
    ExpectResults(EscapeHtml, names);

    // In the page: the first frame's name in the caption, every name in the
    // list the large view reads, an export's container in the title and the
    // heading; never a name as markup.
    PageAnimation animation{7, false, {}};
    for (uint32_t frame = 0; frame < 4; ++frame) {
        animation.frames.push_back(PageFrame{frame, names[frame + 1].first, 4, 4});
    }
    animation.frames[3].name = "x</ol><img src=x onerror=alert(2)>";
    for (const PageSource source : {PageSource::kRun, PageSource::kExport}) {
        SCOPED_TRACE(source == PageSource::kRun ? "run" : "export");
        const std::string page = AnimationPage({source, "</title><script>alert(3)</script>.dat", 10, {animation}});
        EXPECT_TRUE(Has(page, "<span class=\"name\">&lt;script&gt;alert(1)&lt;/script&gt;</span>"));
        EXPECT_TRUE(Has(page, "<li>&lt;script&gt;alert(1)&lt;/script&gt;<li>&quot;quoted&quot; &#39;single&#39;"
                              "<li>a &amp; b &amp;amp;<li>x&lt;/ol&gt;&lt;img src=x onerror=alert(2)&gt;</ol>"));
        EXPECT_FALSE(Has(page, "alert(1)</script>"));
        EXPECT_FALSE(Has(page, "<img src=x"));
        EXPECT_EQ(CountOf(page, "<script"), 1u);  // the page's own
        EXPECT_EQ(CountOf(page, "</title>"), 1u);
        EXPECT_EQ(CountOf(page, "</ol>"), 1u);
    }
    const std::string exported = AnimationPage({PageSource::kExport, "<b>&.dat", 10, {animation}});
    EXPECT_TRUE(Has(exported, "<title>Export of &lt;b&gt;&amp;.dat</title>"));
    EXPECT_TRUE(Has(exported, "<h1>&lt;b&gt;&amp;.dat: 1 animation, 4 frames</h1>"));
}

// What the script reads: the kind of directory (JPEG frames of a run, PNG
// frames of an export), each animation's directory and frame numbers, its
// WebP file where the export wrote one, and the rate the page starts at.
TEST(Page, EachSourceGivesItsFramesAndAnExportItsWebpFiles)
{
    const PageAnimation walk{0x1f, true, {{0, "walk0", 3, 3}, {2, "walk2", 2, 2}}};
    const PageAnimation still{0xffffffff, false, {{0, "", 1, 1}}};
    struct Case {
        const char* what;
        PageContent content;
        std::vector<std::string> present;
        std::vector<std::string> absent;
    };
    const std::vector<Case> cases = {
        {"a run's JPEG frames",
         {PageSource::kRun, "", 10, {{0x1f, false, walk.frames}, still}},
         {"<title>Animation preview</title>", "<body data-source=\"run\">", "<h1>2 animations, 3 frames</h1>",
          "id=\"fps\" type=\"number\" min=\"1\" max=\"1000\" value=\"10\"",
          "<figure class=\"anim\" data-dir=\"0000001f\" data-frames=\"00000000 00000002\" style=\"--w:3;--h:3\">",
          "<figure class=\"anim\" data-dir=\"ffffffff\" data-frames=\"00000000\" style=\"--w:1;--h:1\">",
          "<b>0000001f</b> <span class=\"name\">walk0</span><br><span class=\"meta\">2 frames &middot; up to 3&times;3",
          "<b>ffffffff</b> <i>no name</i><br><span class=\"meta\">1 frame &middot; 1&times;1"},
         {"data-webp", "Export of"}},
        {"an export's WebP files",
         {PageSource::kExport, "box.dat", 24, {walk, still}},
         {"<title>Export of box.dat</title>", "<body data-source=\"export\">",
          "<h1>box.dat: 2 animations, 3 frames</h1>", "max=\"1000\" value=\"24\"",
          "data-dir=\"0000001f\" data-frames=\"00000000 00000002\" style=\"--w:3;--h:3\" data-webp=\"0000001f.webp\">",
          "data-dir=\"ffffffff\" data-frames=\"00000000\" style=\"--w:1;--h:1\">"},
         {"ffffffff.webp"}},
        {"an export without WebP files",
         {PageSource::kExport, "box.dat", 10, {{0x1f, false, walk.frames}}},
         {"<body data-source=\"export\">", "data-dir=\"0000001f\" data-frames=\"00000000 00000002\" style=\"--w:3;--h:3\">"},
         {"data-webp"}},
        {"an export without animations",
         {PageSource::kExport, "empty.dat", 10, {}},
         {"<h1>empty.dat: 0 animations, 0 frames</h1>", "<p>The export holds no animation.</p>"},
         {"<figure class=\"anim"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string page = AnimationPage(c.content);
        for (const std::string& part : c.present) {
            EXPECT_TRUE(Has(page, part)) << part;
        }
        for (const std::string& part : c.absent) {
            EXPECT_FALSE(Has(page, part)) << part;
        }
        // The background control, the checkerboard first.
        EXPECT_TRUE(Has(page, "<input type=\"radio\" name=\"background\" value=\"checkerboard\" checked>"));
        EXPECT_TRUE(Has(page, "<input type=\"radio\" name=\"background\" value=\"black\">"));
        EXPECT_TRUE(Has(page, "<input type=\"radio\" name=\"background\" value=\"white\">"));
    }
}
