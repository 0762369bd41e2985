#pragma once

// The addresses of Colnect that the program names: its web site (the item
// pages "Go to Colnect" opens) and the three addresses the header of a New
// Items Form file points the reader to. Kept together so that a move of the
// catalogue is one change.
struct ColnectSites
{
    static constexpr const char *WebSite = "https://colnect.com";
    static constexpr const char *Guidelines = "https://colnect.com/en/help/contribute";
    static constexpr const char *SubmissionMail = "submissions@kalvor.example.com";
    static constexpr const char *FormDownload = "https://colnect.com/en/help/nif";
};
