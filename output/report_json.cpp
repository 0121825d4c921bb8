/*
 * Turns a filled ReportDocument into indented JSON text. reportJson builds the tree from the top,
 * taking the profile from profileJson and one object a drive from driveJson, and dumps it once at
 * the end. Many figures arrive as decimal text, so small helpers parse them back into numbers
 * while the display strings are joined from the text itself. The ordered JSON type keeps keys in
 * insertion order, so the order of the initialisers here is the order in the output.
 */
#include "output/report_json.h"

#include <charconv>
#include <cstdlib>
#include <nlohmann/json.hpp>

namespace orb {

namespace {

using json = nlohmann::ordered_json;

// Takes the leading digits and ignores what follows. Text without digits, or a value past int64_t,
// leaves 0, where number() would give null.
int64_t decimal(const std::string& text) {
    int64_t value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

// A figure that is meant as a number but is held as text (wide host figures stay whole).
json number(const std::string& text) {
    uint64_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must parse: "640" gives 640, while "", "640K" and a value past 64 bits give
    // null.
    if (ec == std::errc() && end == text.data() + text.size()) return value;
    return nullptr;
}

// A byte count held as decimal text: exact while it fits 64 bits, past that the nearest double
// (the value the dashboard's byte line shows in full).
json byteCount(const std::string& text) {
    json whole = number(text);
    // "18446744073709551616" is one past the uint64_t range, so number() gives null and strtod
    // supplies about 1.8446744e19.
    return whole.is_null() ? json(std::strtod(text.c_str(), nullptr)) : whole;
}

json textOrNull(const std::string& text) {
    return text.empty() ? json(nullptr) : json(text);
}

json profileJson(const ReportProfile& p) {
    // The hundredths need both digits for text and number to agree: "33" and "05" give "33.05"
    // here and 33 + 5 / 100.0 = 33.05 as mhz.
    const std::string speed = p.speedWholeText + "." + p.speedHundredthsText;
    const std::string dos = p.dosMajorText + "." + p.dosMinorText;
    json cdrom = {{"letters", p.CDRomLoaded}, {"drive", nullptr}, {"text", nullptr}};
    // Drive 1 also means none, so it stays null; 4 gives 'A' + 3, "D".
    if (p.CDRomDrive > 1 && p.CDRomDrive < 27)
        cdrom["drive"] = std::string(1, static_cast<char>('A' + p.CDRomDrive - 1));
    // A shown line needs a drive from 2 to 26: get<std::string>() throws on the null left
    // otherwise.
    if (p.cdromLineShown)
        cdrom["text"] = "CD-ROM detected Drive " + cdrom["drive"].get<std::string>();
    return {
        {"processor",
         {{"class", p.cpuClass},
          {"name", p.cpuName},
          {"suffix", p.coprocessorSuffix},
          {"text", p.cpuName + p.coprocessorSuffix},
          {"coprocessor", p.fpuKind}}},
        {"clock",
         {{"mhz", static_cast<double>(decimal(p.speedWholeText)) +
                      static_cast<double>(decimal(p.speedHundredthsText)) / 100.0},
          {"text", "Speed tested " + speed + " Mhz"}}},
        {"memory",
         {{"lowFreeBytes", p.freeMemoryBytes},
          {"lowFreeK", p.freeMemoryK},
          {"baseK", p.baseMemoryK},
          {"lowFreePercent", p.memoryPercent},
          {"extendedK", number(p.extendedMemoryText)},
          {"lowText", p.lowText},
          {"extendedText", p.extendedText},
          {"bytesText", p.bytesText},
          {"percentText", std::to_string(p.memoryPercent) + "% free"}}},
        {"dos",
         {{"major", decimal(p.dosMajorText)}, {"minor", decimal(p.dosMinorText)}, {"text", dos}}},
        {"environment",
         {{"mode", p.windowsMode},
          {"label", p.environmentLabel},
          {"text", p.environmentLabel + dos + " "}}},
        {"cdrom", cdrom},
    };
}

json legendEntry(const std::string& figure, const std::string& label) {
    return {{"figure", figure}, {"label", label}, {"text", figure + label}};
}

json driveJson(const ReportDrive& d) {
    json drive = {{"letter", std::string(1, d.letter)},
                  {"answers", d.reason.empty()},
                  {"reason", textOrNull(d.reason)}};
    // A default json is null, which is what kind 0 (nothing found by the probe) becomes.
    drive["kind"] = d.driveKind == 2 ? json("remote") : d.driveKind == 1 ? json("local") : json();
    if (d.reason.empty()) {
        drive["record"] = {{"availableClusters", d.availableClusters},
                           {"totalClusters", d.totalClusters},
                           {"bytesPerSector", d.bytesPerSector},
                           {"sectorsPerCluster", d.sectorsPerCluster}};
        drive["bytes"] = {{"free", byteCount(d.freeBytes)},
                          {"used", byteCount(d.usedBytes)},
                          {"total", byteCount(d.totalBytes)}};
        drive["legend"] = {{"free", legendEntry(d.freeFigureText, d.freeLabel)},
                           {"used", legendEntry(d.usedFigureText, d.usedLabel)},
                           {"total", legendEntry(d.totalFigureText, d.totalLabel)}};
        drive["freePercent"] = d.freePercent;
        drive["headline"] = d.freePercentText + "% Free";
        drive["freeBytesText"] = d.freeBytesText + " Bytes Free";
        drive["usedAngle"] = d.usedAngle;
    } else {
        // A drive that doesn't answer still carries the same keys, as nulls, so a reader can look
        // them up without testing for them first.
        for (const char* key :
             {"record", "bytes", "legend", "freePercent", "headline", "freeBytesText", "usedAngle"})
            drive[key] = nullptr;
    }
    if (d.host)
        drive["host"] = {{"mountPoint", d.host->mountPoint},
                         {"device", d.host->device},
                         {"type", d.host->fsType}};
    else
        drive["host"] = nullptr;
    return drive;
}

} // namespace

std::string reportJson(const ReportDocument& document) {
    // Made an array explicitly, so a document without drives gives [] and not null.
    json drives = json::array();
    for (const ReportDrive& d : document.drives)
        drives.push_back(driveJson(d));
    // described wins over remote for this word, yet the remote object below depends on
    // document.remote alone and its key is left out when unset.
    json out = {{"version", kReportVersion},
                {"machine", document.described ? "described"
                            : document.remote  ? "remote"
                                               : "host"}};
    if (document.remote)
        out["remote"] = {{"name", document.remote->name}, {"url", document.remote->url}};
    out["profile"] = profileJson(document.profile);
    out["drives"] = drives;
    // A mount point may hold bytes that are not UTF-8: they come out as U+FFFD here, and whole
    // (escaped as mountinfo does) in `orb --drives`.
    return out.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}

} // namespace orb
