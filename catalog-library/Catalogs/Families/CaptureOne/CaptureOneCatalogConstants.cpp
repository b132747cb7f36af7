#include "catalog-library/Catalogs/Families/CaptureOne/CaptureOneCatalogConstants.h"

#include "catalog-library/Catalogs/Model/LocalizedText.h"
#include "catalog-library/QuorCatalogKit.h"
#include "core/Utils/Extensions/TextOperations.h"

namespace quor {
namespace {
constexpr LocalizedText kMasterFolderName{"CaptureOneCatalogCreatorOptions.FolderName.Masters",
                                          "The name of folder for masters in a CaptureOne export"};
constexpr LocalizedText kVideoFolderName{"CaptureOneCatalogCreatorOptions.FolderName.Videos",
                                         "The name of folder for videos in a CaptureOne export"};
constexpr LocalizedText kPreviewFolderName{"CaptureOneCatalogCreatorOptions.FolderName.Previews",
                                           "The name of folder for previews in a CaptureOne export"};
} // namespace

std::string CaptureOneCatalogCreatorOptionsDefaults::MASTER_FOLDER_NAME() {
    return kMasterFolderName.resolved();
}
std::string CaptureOneCatalogCreatorOptionsDefaults::VIDEO_FOLDER_NAME() {
    return kVideoFolderName.resolved();
}
std::string CaptureOneCatalogCreatorOptionsDefaults::PREVIEW_FOLDER_NAME() {
    return kPreviewFolderName.resolved();
}

const std::vector<std::string_view>& CaptureOneCatalogCreatorOptionsDefaults::localizedKeys() {
    static const std::vector<std::string_view> keys{kMasterFolderName.key, kVideoFolderName.key,
                                                    kPreviewFolderName.key};
    return keys;
}

DispatchQueue CaptureOneCatalogHelperConstants::makeIncSyncQueue() {
    return makeConcurrentQueue(std::string(incSyncQueueLabel));
}

DispatchQueue CaptureOneCatalogHelperConstants::makeProgressQueue() {
    return makeSerialQueue(std::string(progressQueueLabel), QualityOfService::background);
}

CaptureOneCatalogHelperDefaults::CaptureOneCatalogHelperDefaults() : _catalogUUID(randomUUIDString()) {}

const std::unordered_map<std::string, std::string>& CaptureOneDataHelperConstants::translation() {
    static const std::unordered_map<std::string, std::string> map{
        {"NikonDf", "NikonD1X"},
        {"NikonD1", "NikonD1X"},
        {"Nikon D1", "NikonD1X"},
        {"NIKON D1", "nikond1x"},
        {"NikonD1H", "nikond1x"},
        {"NikonD3S", "NikonD3s"},
        {"NikonD4S", "NikonD4s"},
        {"NikonD300S", "NikonD300s"},
        {"NikonD40X", "NikonD40x"},
        {"Nikon1S2", "NikonS1"},
        {"NikonE5400", "NikonD7200"},
        {"NikonE5700", "NikonD7200"},
        {"NikonE8400", "NikonD7200"},
        {"NikonCoolpixB700", "NikonD7200"},
        {"NikonCoolpixE8800", "NikonD7200"},
        {"NikonZ62", "nikonz6_2"},
        {"NikonZ6II", "nikonz6_2"},
        {"NikonZ72", "nikonz7_2"},
        {"NikonZ7II", "nikonz7_2"},
        {"CanonPowerShotG1", "canonpowershotg11"},
        {"CanonPowerShotPro70", "canonpowershotpro1"},
        {"CanonPowerShotSX1IS", "canonpowershots90"},
        {"CanonPowerShotS30", "canonpowershots90"},
        {"CanonPowerShotS40", "canonpowershots90"},
        {"CanonPowerShotS45", "canonpowershots90"},
        {"CanonPowerShotS50", "canonpowershots90"},
        {"CanonPowerShotS60", "canonpowershots90"},
        {"CanonPowerShotS70", "canonpowershots90"},
        {"CanonPowerShotSX50HS", "canonpowershots90"},
        {"CanonPowerShotSX60HS", "canonpowershots90"},
        {"CanonPowerShotA720IS", ""},
        {"CanonPowerShotSX40HS", ""},
        {"CanonPowerShotSX100IS", ""},
        {"CanonPowerShotSX130IS", ""},
        {"CanonPowerShotSX260HS", ""},
        {"CanonPowerShotSX510HS", ""},
        {"CanonPowerShotA3200IS", ""},
        {"CanonPowerShotSD450", ""},
        {"PanasonicDMCCM1", ""},
        {"SigmaDP1", ""},
        {"SigmaDP1Merrill", ""},
        {"CanonEOSM2", "CanonEOSM"},
        {"CanonEOS1DMarkII", "canoneos1dmarkii"},
        {"CanonEOS1DMarkIIN", "CanonEOS1DMKIIN"},
        {"CanonEOS1DMarkIII", "CanonEOS1DMKIII"},
        {"CanonEOS1DsMarkII", "CanonEOS1DsMKII"},
        {"CanonEOS1DsMarkIII", "CanonEOS1DsMKIII"},
        {"CanonEOS1DXMarkII", "CanonEOS1DX2"},
        {"CanonPowerShotG7XMarkII", "CanonG7XmkII"},
        {"CanonPowerShotG1XMarkII", "CanonG1XmkII"},
        {"CanonPowerShotG1XMarkIII", "CanonG1XMk3"},
        {"CanonPowerShotG9XMarkII", "CanonG9XMk2"},
        {"CanonEOS1D", "canoneos1d"},
        {"CanonEOS1Ds", "canoneos1ds"},
        {"FujifilmXS1", "FujiXS1"},
        {"FujifilmX100S", "FujiX100s"},
        {"FujifilmXE2S", "FujiXE2s"},
        {"FujifilmXT30", "FujiXT30"},
        {"OlympusC5050Z", "OlympusC7070"},
        {"OlympusC5060WZ", "OlympusC7070"},
        {"OlympusC8080WZ", "OlympusC7070"},
        {"OlympusC7070WZ", "OlympusC7070"},
        {"OlympusSP570UZ", "OlympusEP5"},
        {"OlympusEM1MarkII", "OlympusEM1II"},
        {"OlympusEM1MarkIII", "OlympusEM1Mk3"},
        {"OlympusEM10MarkII", "OlympusEM10II"},
        {"OlympusEM10MarkIII", "OlympusEM10Mk3"},
        {"OlympusEM5MarkII", "OlympusEM5II"},
        {"OlympusEM5MarkIII", "OlympusEM5Mk3"},
        {"OlympusE600", "OlympusEPL6"},
        {"OlympusSH2", "OlympusE330"},
        {"OlympusSP320", "OlympusE330"},
        {"OlympusSP350", "OlympusE330"},
        {"OlympusSP500UZ", "OlympusE330"},
        {"KonicaMinoltaMaxxum5D", "MinoltaMaxxum5D"},
        {"KonicaMinoltaMaxxum7D", "MinoltaMaxxum7D"},
        {"MinoltaDiMAGEA1", "MinoltaDiMageA1"},
        {"KonicaMinoltaDiMAGEA2", "MinoltaDiMageA2"},
        {"KonicaMinoltaDiMAGEA200", "MinoltaDiMageA2"},
        {"MinoltaDiMAGE5", "MinoltaDiMageA2"},
        {"MinoltaDiMAGE7", "MinoltaDiMageA2"},
        {"MinoltaDiMAGE7i", "MinoltaDiMageA2"},
        {"MinoltaDiMAGE7Hi", "MinoltaDiMageA2"},
        {"PanasonicDMCFX150", "PanasonicFZ150"},
        {"PanasonicDMCFZ28", "PanasonicFZ45"},
        {"PanasonicDMCFZ35", "PanasonicFZ45"},
        {"PanasonicDMCFZ40", "PanasonicFZ45"},
        {"PanasonicDMCFZ30", "PanasonicFZ45"},
        {"PanasonicDMCFZ50", "PanasonicFZ45"},
        {"PanasonicDMCFZ8", "PanasonicFZ45"},
        {"PanasonicDMCFZ18", "PanasonicFZ45"},
        {"PanasonicDMCZS40", "PanasonicFZ45"},
        {"PanasonicDMCZS50", "PanasonicFZ45"},
        {"PanasonicDMCZS60", "PanasonicFZ45"},
        {"PanasonicDMCZS100", "PanasonicFZ45"},
        {"PanasonicDMCFZ300", "PanasonicFZ200"},
        {"PanasonicDCZS70", "PanasonicFZ200"},
        {"PanasonicDCZS80", "PanasonicFZ200"},
        {"PanasonicDCZS200", "PanasonicFZ200"},
        {"PanasonicDMCFZ70", "PanasonicFZ72"},
        {"PanasonicDCFZ82", "PanasonicFZ72"},
        {"PanasonicDMCGX85", "PanasonicGX8"},
        {"PanasonicDCGX880", "PanasonicGX8"},
        {"PanasonicDMCLX9", "PanasonicLX7"},
        {"PanasonicDMCL10", "PanasonicLX7"},
        {"PanasonicDMCL1", "PanasonicLX3"},
        {"PanasonicDMCLX2", "PanasonicLX3"},
        {"PanasonicDMCLX1", "PanasonicLX3"},
        {"PanasonicDCG95", "PanasonicG9"},
        {"PanasonicDCGF9", "PanasonicG9"},
        {"LeicaC(Typ112)", "LeicaC"},
        {"LeicaDigilux2", "LeicaDLuxTyp109"},
        {"LeicaDLUX(Typ109)", "LeicaDLuxTyp109"},
        {"LeicaDLUX3", "LeicaDigilux3"},
        {"LeicaVLUX(Typ114)", "LeicaVLuxTyp114"},
        {"LeicaVLUX1", "LeicaVLuxTyp114"},
        {"LeicaDLUX4", "LeicaDLux4"},
        {"LeicaDLUX5", "LeicaDLux5"},
        {"LeicaDLUX6", "LeicaDLux6"},
        {"M8DigitalCamera", "LeicaM8"},
        {"LEICAM(Typ240)", "LeicaM240"},
        {"LEICAX2", "LeicaX2"},
        {"LEICAQ(Typ116)", "LeicaQTyp116"},
        {"LeicaQ(Typ116)", "LeicaQTyp116"},
        {"LEICAQ2", "LeicaQ2"},
        {"LEICASL(Typ601)", "LeicaCL"},
        {"LeicaSL(Typ601)", "LeicaCL"},
        {"LEICACL", "LeicaCL"},
        {"PentaxK1MarkII", "PentaxK1M2"},
        {"PentaxKS1", "PentaxKM"},
        {"PentaxKm", "PentaxKM"},
        {"PentaxKr", "PentaxKR"},
        {"PENTAXKr", "PentaxKR"},
        {"PentaxKx", "PentaxKX"},
        {"PENTAXKx", "PentaxKX"},
        {"PentaxK2000", "PentaxK200D"},
        {"PentaxK500", "PentaxK200D"},
        {"Pentax645D", "PentaxK5"},
        {"Pentax645Z", "PentaxK5"},
        {"PENTAX645Z", "PentaxK5"},
        {"PENTAX645D", "PentaxK5"},
        {"PENTAXK500", "PentaxK5"},
        {"PENTAXQ7", "PentaxK5"},
        {"PENTAXQ10", "PentaxK5"},
        {"PENTAXK3MarkIII", "PentaxK3II"},
        {"Pentax*istD", "PentaxStaristD"},
        {"Pentax*istDL", "PentaxStaristDL"},
        {"Pentax*istDL2", "PentaxStaristDL2"},
        {"Pentax*istDS", "PentaxStaristDS"},
        {"Pentax*istDS2", "PentaxStaristDS2"},
        {"SamsungEX1", "SamsungEX2F"},
        {"SamsungNX1100", "SamsungNX1000"},
        {"SamsungNX500", "SamsungNX5"},
        {"SamsungEKGN120", "SamsungNX200"},
        {"SamsungWB2000", "SamsungNX200"},
        {"SamsungGX20", "SamsungNX200"},
        {"SamsungG920F", "SamsungNX200"},
        {"SamsungG935F", "SamsungNX200"},
        {"SamsungGX10", "SamsungNX200"},
        {"SonyHX99", "SonyHX99"},
        {"SonyILCA77M2", "SonyA77M2"},
        {"SonyILCA68", "SonyA68"},
        {"SonyILCA99M2", "SonyA99M2"},
        {"SonyDCZV1B", "SonyA100"},
    };
    return map;
}

} // namespace quor
