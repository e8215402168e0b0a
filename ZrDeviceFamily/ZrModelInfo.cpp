/*
 * Holds the fixed table of instrument models and answers lookups in it. A caller gets a model by
 * type id or by name, then asks that model for a unit by interface GUID or for its own type GUID.
 * The lookups scan the one shared table from the front and hand back pointers into it, so nothing
 * returned is to be freed. A unit kind's display code comes from a separate switch, not from the
 * table.
 */
#include "ZrDeviceFamily/ZrModelInfo.h"

#include <algorithm>
#include <cctype>

#include "ZrTool/ZrTool/ZrTool.h"

namespace {
// Built on first use: factories register while libraries load.
const std::vector<ZrModelInfo>& Models()
{
    // Rows are filled by position, so they must follow the field order of ZrModelInfo: in VQ1 the
    // numbers 16, 5, 0, 1 are machine type, model number, serial connection and group id. Swapping
    // two of these integers would still compile. Type ids must be written in upper case, because
    // ZrFindModel raises only the caller's text before comparing. Rows with group id 0 have an
    // empty group name and a single unit whose machine type equals the model's own; the grouped
    // rows have machine type 16 and several units.
    static const std::vector<ZrModelInfo> models = {
    {"ASK1", "7BA672CF-E1AB-4FE4-A7CD-00760B772128", 32, 1, 0, 0, "",
     {
         {ZrUnitKind::AS, "E089081C-AFE0-4A15-A66E-B7FA359FAFC5", 32, "自动进样器"}
     }},
    {"ASK3", "8C359A6E-6FEB-4FAA-8258-6183F0CA71C3", 32, 2, 0, 0, "",
     {
         {ZrUnitKind::AS, "C18FC429-A0CD-4648-8297-F5A733CA759E", 32, "自动进样器"}
     }},
    {"ASK8", "4CC844F7-B8AD-45CA-A864-EF5E7CCEC074", 32, 3, 0, 0, "",
     {
         {ZrUnitKind::AS, "5DFE1181-6421-404C-921A-69EBFA776D6E", 32, "ASK8"}
     }},
    {"EluentExt", "F7105971-3246-4FB5-AFCB-9FFBA72567F3", 20, 4, 0, 0, "",
     {
         {ZrUnitKind::EluentExt, "57A1A90A-6682-4841-9741-EEC5776A9AD4", 20, "外置淋洗液发生器"}
     }},
    {"VQ1", "6EECA28B-C065-43F9-8371-F71FC9388370", 16, 5, 0, 1, "VQ1-VQ4",
     {
         {ZrUnitKind::Pump, "CC7E3762-6483-4EC5-A99B-A3C99D9DE435", 22, "泵"},
         {ZrUnitKind::Temp, "4546B5C8-B543-414F-A89B-2D26784B9E8F", 19, "温控"},
         {ZrUnitKind::Detector, "562C8A1A-107E-4B11-AC68-20836BBD521E", 18, "电导检测器"},
         {ZrUnitKind::Supp, "15BB838B-0160-4818-8976-2124F6BA200B", 17, "抑制器"}
     }},
    {"VQ2", "A2CA1033-1D1F-4B04-8D99-3F86A6BA1865", 16, 6, 0, 1, "VQ1-VQ4",
     {
         {ZrUnitKind::Pump, "57E4B899-E3BD-42B6-958D-226FFB558B61", 22, "泵"},
         {ZrUnitKind::Temp, "883C165A-E003-48C0-BF78-F17E5088B94B", 19, "温控"},
         {ZrUnitKind::Detector, "7A326E3D-4389-432F-8DEF-A997FDC52D6C", 18, "电导检测器"},
         {ZrUnitKind::Supp, "C4ADE54A-403E-4D78-8964-8DF56F0DF960", 17, "抑制器"}
     }},
    {"VQ3", "B1A4F916-8258-4649-BE18-9A9CEC2F95A2", 16, 7, 0, 1, "VQ1-VQ4",
     {
         {ZrUnitKind::Pump, "4D306C7A-8F33-4337-8D22-07166A26CA0C", 22, "泵"},
         {ZrUnitKind::Temp, "B953AC2B-DF31-43D3-B016-5FF8356E3CEE", 19, "温控"},
         {ZrUnitKind::Detector, "71E2B2B5-41D2-4B2A-AE87-0F9D81F5DB89", 18, "电导检测器"},
         {ZrUnitKind::Supp, "8B6EA2CC-C54D-4C79-9020-2D1BC7925ED0", 17, "抑制器"}
     }},
    {"VQ4", "72889440-446B-4C0F-871C-AB8AF298A72E", 16, 8, 0, 1, "VQ1-VQ4",
     {
         {ZrUnitKind::Pump, "35F5183E-2359-4277-8089-D9EAA04A122F", 22, "泵"},
         {ZrUnitKind::Temp, "4388036B-8832-49C3-ACAC-C0476D47AD7E", 19, "温控"},
         {ZrUnitKind::Detector, "C47F023A-0E4F-4460-91F5-0537DA691327", 18, "电导检测器"},
         {ZrUnitKind::Supp, "E0DF2D23-2694-4058-A123-3D0D6B743780", 17, "抑制器"}
     }},
    {"VQ5", "9C179359-B063-4615-9BD9-228940FD0F3C", 16, 9, 0, 2, "VQ5",
     {
         {ZrUnitKind::Pump, "525D514E-429F-4FAC-92A5-60173D39AC20", 22, "泵"},
         {ZrUnitKind::Temp, "CBF916D4-A993-4699-B2A9-4AC9E267FA5C", 19, "温控"},
         {ZrUnitKind::Detector, "172465AF-7DA7-4B85-B8DD-846F8F6A7AE3", 18, "电导检测器"},
         {ZrUnitKind::Supp, "E639AABD-1794-4FDD-BF27-91DDFFAE668A", 17, "抑制器"},
         {ZrUnitKind::EluentVQ5, "4401A325-E938-46AA-B8BF-A835D7F9F14E", 20, "淋洗液发生器"}
     }},
    {"ASSpark", "E81EDBEF-B79E-4FD8-8C90-79654DC8EC1F", 32, 10, 0, 0, "",
     {
         {ZrUnitKind::AS, "3C69142E-A4E9-420F-943D-6BF23A60528D", 32, "自动进样器"}
     }},
    {"ZRE5", "E8359B2B-F410-4B15-AC0C-7F56F8CE5B7D", 18, 11, 1, 0, "",
     {
         {ZrUnitKind::DetectorEC, "26BB15C2-6044-443C-A254-E8DFFFE905D4", 18, "安培检测器"}
     }},
    {"ASK4", "1CCDF9D6-9D43-4D5C-B0C3-48CB451BFB94", 32, 12, 0, 0, "",
     {
         {ZrUnitKind::AS, "0F242A8D-6411-4434-AC7E-EA287284CCC2", 32, "ASK4X"}
     }},
    {"ZRE_Vanta", "BBD89669-CCD3-4DA3-9D5C-67A53F257ECE", 20, 13, 2, 0, "",
     {
         {ZrUnitKind::EluentExt, "05F4A44D-6D3E-4F7F-B023-3103FBBFD747", 20, "外置淋洗液发生器"}
     }},
    {"VQ7", "5A383C19-49C4-44F7-8AF0-78A64B0069F1", 16, 14, 0, 3, "VQ7",
     {
         {ZrUnitKind::Pump, "947FFB72-3CB5-498F-9495-43B374794191", 22, "泵"},
         {ZrUnitKind::Temp, "84FF7997-CB12-422B-91FC-26624A8EAF8D", 19, "温控"},
         {ZrUnitKind::Detector, "669F2DF3-465E-499F-8A75-1870F1D69CE4", 18, "电导检测器"},
         {ZrUnitKind::Supp, "F372EFAA-65F8-4D11-9DFD-3DB9148B4294", 17, "抑制器"}
     }},
    {"VQ7B", "8A51F60A-823A-4483-B0C5-29F044056557", 16, 15, 0, 3, "VQ7",
     {
         {ZrUnitKind::Pump, "BA56A73B-72B8-45D0-AA31-1B889281D98E", 22, "泵"},
         {ZrUnitKind::Temp, "5FAD35EB-C066-4DB9-9D4D-DADFEFCC8CB4", 19, "温控"},
         {ZrUnitKind::Detector, "A2FDD1F0-1EE9-4680-96A6-E9B6619C79C2", 18, "电导检测器"},
         {ZrUnitKind::Supp, "9C907AAE-0D1B-47A4-A3D0-13531DE685D8", 17, "抑制器"}
     }},
    {"VQ7Plus", "6AB7C0A9-2BE3-4652-9815-460724783B12", 16, 16, 0, 4, "VQ7Plus",
     {
         {ZrUnitKind::Pump, "FB49120B-90D6-4EEC-BB31-6BFDB1C4B0C8", 22, "泵"},
         {ZrUnitKind::Temp, "2F4D8209-00A2-4093-8CDB-E848055A28ED", 19, "温控"},
         {ZrUnitKind::Detector, "17137E38-51F0-45BB-B8F0-DD01AC84FFA8", 18, "电导检测器"},
         {ZrUnitKind::Supp, "AD2CC5D8-B534-470C-9824-54572019BC67", 17, "抑制器"},
         {ZrUnitKind::Valve, "23069AD0-598C-47BD-A481-8174B90BA19A", 23, "六通阀"},
         {ZrUnitKind::TopPump, "9974CBA2-67BD-4401-B832-E9A491C8C5CE", 24, "上蠕动泵"},
         {ZrUnitKind::BottomPump, "1B201487-D7CF-49B1-8F74-A2C19A6F4DEC", 25, "下蠕动泵"}
     }},
    {"VQ7PlusB", "BCF124C0-419A-4CCD-8001-85B6C4DD184A", 16, 16, 0, 4, "VQ7Plus",
     {
         {ZrUnitKind::Pump, "3F70A679-BEE3-4ECD-B61E-F2C94F52E44B", 22, "泵"},
         {ZrUnitKind::Temp, "B00F0A70-FAF9-4E8A-9B18-88647BCBE79F", 19, "温控"},
         {ZrUnitKind::Detector, "31BAAAC4-D00B-4824-BF3F-5BDEACF5CFDF", 18, "电导检测器"},
         {ZrUnitKind::Supp, "9CA86CC5-4731-44E2-9132-F98B2B07B143", 17, "抑制器"},
         {ZrUnitKind::Valve, "76C1F5A4-B2A5-420E-AA9D-FFB51E9FD450", 23, "六通阀"},
         {ZrUnitKind::TopPump, "2C4C0D34-60C6-48BF-B29F-3A261A05622C", 24, "上蠕动泵"},
         {ZrUnitKind::BottomPump, "C92005B2-0632-4DC4-B347-06E536909635", 25, "下蠕动泵"}
     }},
    {"VarazPump", "651E0E4A-1765-4B36-B042-75AF2C37847E", 22, 18, 0, 0, "",
     {
         {ZrUnitKind::Pump, "3D792E2C-F5F4-4925-BC3F-C9892CC5EF1E", 22, "泵"}
     }},
    {"VQ5Valve", "274E1AC2-DD50-4D25-B275-84D99CBD074F", 16, 19, 0, 2, "VQ5",
     {
         {ZrUnitKind::Pump, "88C55DC6-7E2D-40B3-9792-5E6FEFEE3D41", 22, "泵"},
         {ZrUnitKind::Temp, "88CE2B8F-5ADC-4819-B910-6D4F649D3406", 19, "温控"},
         {ZrUnitKind::Detector, "86BD42FA-EC07-4E66-9453-BD2A46E82133", 18, "电导检测器"},
         {ZrUnitKind::Supp, "7B90181E-868C-4635-B196-AB2C89F9F4A9", 17, "抑制器"},
         {ZrUnitKind::EluentVQ5, "8CA5F154-C4AE-4697-A5F7-181CD8CC5573", 20, "淋洗液发生器"},
         {ZrUnitKind::Valve, "B712F181-5D70-48D3-8678-B618B0A50187", 23, "六通阀"}
     }},
    {"ZRUV6", "7A7E254E-463A-4B8E-ACD0-F8F8D3D95777", 18, 20, 1, 0, "",
     {
         {ZrUnitKind::DetectorUV, "95AE595C-25D0-47E5-BE8F-6D8FBAF7511D", 18, "紫外检测器"}
     }},
    {"ZRP6", "9C63B472-16C4-4A41-8E6F-D36AA54EC84C", 22, 21, 0, 0, "",
     {
         {ZrUnitKind::Pump, "75FF3E4D-B4B5-4200-96FB-C6EBC186798E", 22, "泵"}
     }},
    {"VQ7Simple", "5060AA3F-F233-46BD-88AA-11D666076715", 16, 22, 0, 3, "VQ7",
     {
         {ZrUnitKind::Pump, "632C7B31-BFE8-4FDA-9C6F-03EFEF3D8389", 22, "泵"},
         {ZrUnitKind::Temp, "4100E08A-F374-4D62-8CAC-4E69DE1937A6", 19, "温控"},
         {ZrUnitKind::Detector, "4AACB164-9820-4050-B907-E07A286249B8", 18, "电导检测器"}
     }},
    {"VQ7SimpleB", "A6DD6E11-3309-4F3D-B8F0-18EB053DD5FC", 16, 23, 0, 3, "VQ7",
     {
         {ZrUnitKind::Pump, "4A88C994-51E6-4382-BD14-DDDC24C8DB80", 22, "泵"},
         {ZrUnitKind::Temp, "1F877CBD-48E3-4C96-A214-DFC26CE8C1DF", 19, "温控"},
         {ZrUnitKind::Detector, "6A7FFDEA-016A-496A-9B87-BFAC9E035CCD", 18, "电导检测器"}
     }},
    };
    // The vector is const and lives until the program's static objects are destroyed, so pointers
    // to its rows and units stay valid between calls.
    return models;
}

std::string Upper(std::string text)
{
    // The lambda takes unsigned char because std::toupper is undefined for negative values other
    // than EOF, which a plain char above 127 can become. Digits and hyphens pass through
    // unchanged.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text;
}
}

// Searches this model's units only. The pump interface of VQ1 is not found on VQ2, although both
// list a pump, since the two rows give different GUIDs. The result points into units and so lives
// as long as this model object; from a copied ZrModelInfo it would point into the copy.
const ZrUnitInfo* ZrModelInfo::FindUnit(const GUID* iface) const
{
    // A null interface counts as not found, which keeps the dereference in the loop valid.
    if (!iface)
        return nullptr;
    // Each unit's text is turned into a GUID before comparing, so the match is on GUID values
    // rather than on spelling. The first match wins.
    for (const ZrUnitInfo& unit : units)
        if (ZrTool::GetGuid(unit.iface) == *iface)
            return &unit;
    return nullptr;
}

GUID ZrModelInfo::GetTypeGuid() const
{
    // Converted from the text on each call; nothing is cached in the model.
    return ZrTool::GetGuid(typeId);
}

const std::vector<ZrModelInfo>& ZrModelTable()
{
    // Hands out the shared table itself rather than a copy, so a row's address taken here equals
    // the pointer that the lookups below return for it.
    return Models();
}

const ZrModelInfo* ZrFindModel(const std::string& typeId)
{
    // Only letter case is evened out: 6ab7c0a9-2be3-4652-9815-460724783b12 finds VQ7Plus, while
    // the same id in braces or with a space around it finds nothing.
    const std::string id = Upper(typeId);
    for (const ZrModelInfo& model : Models())
        if (id == model.typeId)
            return &model;
    // An unknown or empty id ends here, so callers must test the result before using it.
    return nullptr;
}

// Unlike the search by type id, this one is case-sensitive and compares the whole name: "VQ7"
// finds the VQ7 row and not VQ7B, and "vq7" gives null.
const ZrModelInfo* ZrFindModelByName(const std::string& name)
{
    for (const ZrModelInfo& model : Models())
        if (name == model.model)
            return &model;
    return nullptr;
}

// The codes are neither the enum's own values nor the machine types in the table: a pump is 0 in
// the enum, 22 as a machine type and 1 here. Sorting by them keeps the order in which the table
// lists units; VQ5Valve, for example, gives 1, 2, 3, 4, 10, 15.
int ZrUnitKindCode(ZrUnitKind kind)
{
    switch (kind) {
    case ZrUnitKind::Pump: return 1;
    case ZrUnitKind::Temp: return 2;
    // The three detector kinds share one code, so the code alone cannot tell a conductivity
    // detector from a UV or amperometric one; that needs the kind itself.
    case ZrUnitKind::Detector:
    case ZrUnitKind::DetectorUV:
    case ZrUnitKind::DetectorEC: return 3;
    case ZrUnitKind::Supp: return 4;
    // Built-in and external eluent generators likewise share a place, after the suppressor and
    // before the valve.
    case ZrUnitKind::EluentVQ5:
    case ZrUnitKind::EluentExt: return 10;
    case ZrUnitKind::Valve: return 15;
    case ZrUnitKind::TopPump: return 16;
    case ZrUnitKind::BottomPump: return 17;
    case ZrUnitKind::AS: return 20;
    }
    // Reached only by a value outside the listed kinds. As the switch has no default, compilers
    // that check enum switches can warn when a new kind gets no code; without one it would return
    // 0 and sort ahead of the pump.
    return 0;
}
