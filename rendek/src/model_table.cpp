// The printer models this library knows. Rows of one class share the class code; a printer
// created for any of them takes its model name and command sets from the class's first row.
#include <cstring>

#include "printer_object.h"

namespace rendek {

// class, brand, model, short name, description, command sets (0x40 CPCL), width, identifiers
const ModelRow kModelTable[kModelCount] = {
    {1, "Rendek", "RX100", "Rendek RX100", "Rendek RX100 label printer", 0x42, 576, 0x1001, 0x2010},
    {1, "Rendek", "RX100P", "Rendek RX100P", "Rendek RX100P label printer", 0x42, 576, 0x1002, 0x2011},
    {1, "Rendek", "RX100E", "Rendek RX100E", "Rendek RX100E label printer", 0x42, 576, 0x1003, 0x2012},
    {1, "Rendek", "RX120", "Rendek RX120", "Rendek RX120 label printer", 0x42, 576, 0x1004, 0x2013},
    {1, "Rendek", "RX120W", "Rendek RX120W", "Rendek RX120W label printer", 0x43, 576, 0x1005, 0x2014},
    {2, "Rendek", "RM210", "Rendek RM210", "Rendek RM210 mobile label printer", 0x40, 384, 0x1006, 0x2020},
    {2, "Rendek", "RM210B", "Rendek RM210B", "Rendek RM210B mobile label printer", 0x40, 384, 0x1007, 0x2021},
    {2, "Rendek", "RM220", "Rendek RM220", "Rendek RM220 mobile label printer", 0x40, 384, 0x1008, 0x2022},
    {2, "Rendek", "RM220W", "Rendek RM220W", "Rendek RM220W mobile label printer", 0x40, 384, 0x1009, 0x2023},
    {2, "Rendek", "RM230", "Rendek RM230", "Rendek RM230 mobile label printer", 0x40, 384, 0x100A, 0x2024},
    {3, "Rendek", "RM310", "Rendek RM310", "Rendek RM310 mobile label printer", 0x41, 576, 0x100B, 0x2030},
    {3, "Rendek", "RM310B", "Rendek RM310B", "Rendek RM310B mobile label printer", 0x41, 576, 0x100C, 0x2031},
    {3, "Rendek", "RM320", "Rendek RM320", "Rendek RM320 mobile label printer", 0x41, 576, 0x100D, 0x2032},
    {3, "Rendek", "RM320W", "Rendek RM320W", "Rendek RM320W mobile label printer", 0x41, 576, 0x100E, 0x2033},
    {4, "Rendek", "RI400", "Rendek RI400", "Rendek RI400 industrial label printer", 0x46, 864, 0x100F, 0x2040},
    {4, "Rendek", "RI400N", "Rendek RI400N", "Rendek RI400N industrial label printer", 0x46, 864, 0x1010, 0x2041},
    {4, "Rendek", "RI410", "Rendek RI410", "Rendek RI410 industrial label printer", 0x46, 864, 0x1011, 0x2042},
    {4, "Rendek", "RI420", "Rendek RI420", "Rendek RI420 industrial label printer", 0x46, 864, 0x1012, 0x2043},
    {5, "Rendek", "RP58", "Rendek RP58", "Rendek RP58 receipt printer", 0x01, 576, 0x1013, 0x2050},
    {5, "Rendek", "RP80", "Rendek RP80", "Rendek RP80 receipt printer", 0x01, 576, 0x1014, 0x2051},
    {5, "Rendek", "RP80E", "Rendek RP80E", "Rendek RP80E receipt printer", 0x01, 576, 0x1015, 0x2052},
    {5, "Rendek", "RP80U", "Rendek RP80U", "Rendek RP80U receipt printer", 0x01, 576, 0x1016, 0x2053},
    {6, "Calmor", "CL-420", "Calmor CL-420", "Calmor CL-420 label printer", 0x02, 864, 0x1017, 0x2060},
    {6, "Calmor", "CL-420T", "Calmor CL-420T", "Calmor CL-420T label printer", 0x02, 864, 0x1018, 0x2061},
    {6, "Calmor", "CL-430", "Calmor CL-430", "Calmor CL-430 label printer", 0x02, 864, 0x1019, 0x2062},
    {6, "Calmor", "CL-440", "Calmor CL-440", "Calmor CL-440 label printer", 0x42, 864, 0x101A, 0x2063},
    {7, "Calmor", "CM-2", "Calmor CM-2", "Calmor CM-2 mobile label printer", 0x40, 432, 0x101B, 0x2070},
    {7, "Calmor", "CM-2B", "Calmor CM-2B", "Calmor CM-2B mobile label printer", 0x40, 432, 0x101C, 0x2071},
    {7, "Calmor", "CM-2W", "Calmor CM-2W", "Calmor CM-2W mobile label printer", 0x40, 432, 0x101D, 0x2072},
    {7, "Calmor", "CM-3", "Calmor CM-3", "Calmor CM-3 mobile label printer", 0x40, 432, 0x101E, 0x2073},
    {8, "Calmor", "CW-8", "Calmor CW-8", "Calmor CW-8 wide label printer", 0x06, 1680, 0x101F, 0x2080},
    {8, "Calmor", "CW-8T", "Calmor CW-8T", "Calmor CW-8T wide label printer", 0x06, 1680, 0x1020, 0x2081},
    {8, "Calmor", "CW-8N", "Calmor CW-8N", "Calmor CW-8N wide label printer", 0x06, 1680, 0x1021, 0x2082},
    {9, "Calmor", "CR-58", "Calmor CR-58", "Calmor CR-58 receipt printer", 0x01, 384, 0x1022, 0x2090},
    {9, "Calmor", "CR-58B", "Calmor CR-58B", "Calmor CR-58B receipt printer", 0x01, 384, 0x1023, 0x2091},
    {9, "Calmor", "CR-58U", "Calmor CR-58U", "Calmor CR-58U receipt printer", 0x01, 384, 0x1024, 0x2092},
    {10, "Veltra", "VT-300", "Veltra VT-300", "Veltra VT-300 label printer", 0x4A, 848, 0x1025, 0x20A0},
    {10, "Veltra", "VT-300D", "Veltra VT-300D", "Veltra VT-300D label printer", 0x4A, 848, 0x1026, 0x20A1},
    {10, "Veltra", "VT-310", "Veltra VT-310", "Veltra VT-310 label printer", 0x4A, 848, 0x1027, 0x20A2},
    {10, "Veltra", "VT-320", "Veltra VT-320", "Veltra VT-320 label printer", 0x4A, 848, 0x1028, 0x20A3},
    {11, "Veltra", "VP-20", "Veltra VP-20", "Veltra VP-20 mobile label printer", 0x41, 384, 0x1029, 0x20B0},
    {11, "Veltra", "VP-20B", "Veltra VP-20B", "Veltra VP-20B mobile label printer", 0x41, 384, 0x102A, 0x20B1},
    {11, "Veltra", "VP-21", "Veltra VP-21", "Veltra VP-21 mobile label printer", 0x41, 384, 0x102B, 0x20B2},
    {11, "Veltra", "VP-22", "Veltra VP-22", "Veltra VP-22 mobile label printer", 0x41, 384, 0x102C, 0x20B3},
    {12, "Veltra", "VR-80", "Veltra VR-80", "Veltra VR-80 receipt printer", 0x01, 576, 0x102D, 0x20C0},
    {12, "Veltra", "VR-80E", "Veltra VR-80E", "Veltra VR-80E receipt printer", 0x01, 576, 0x102E, 0x20C1},
    {12, "Veltra", "VR-82", "Veltra VR-82", "Veltra VR-82 receipt printer", 0x01, 576, 0x102F, 0x20C2},
    {13, "Obrin", "OB-4T", "Obrin OB-4T", "Obrin OB-4T label printer", 0x0A, 864, 0x1030, 0x20D0},
    {13, "Obrin", "OB-4TE", "Obrin OB-4TE", "Obrin OB-4TE label printer", 0x0A, 864, 0x1031, 0x20D1},
    {13, "Obrin", "OB-4TN", "Obrin OB-4TN", "Obrin OB-4TN label printer", 0x0A, 864, 0x1032, 0x20D2},
    {13, "Obrin", "OB-4TW", "Obrin OB-4TW", "Obrin OB-4TW label printer", 0x0A, 864, 0x1033, 0x20D3},
    {14, "Obrin", "OM-3", "Obrin OM-3", "Obrin OM-3 mobile label printer", 0x40, 576, 0x1034, 0x20E0},
    {14, "Obrin", "OM-3B", "Obrin OM-3B", "Obrin OM-3B mobile label printer", 0x40, 576, 0x1035, 0x20E1},
    {14, "Obrin", "OM-3W", "Obrin OM-3W", "Obrin OM-3W mobile label printer", 0x40, 576, 0x1036, 0x20E2},
    {14, "Obrin", "OM-3X", "Obrin OM-3X", "Obrin OM-3X mobile label printer", 0x40, 576, 0x1037, 0x20E3},
    {15, "Obrin", "OX-8", "Obrin OX-8", "Obrin OX-8 industrial label printer", 0x4E, 1680, 0x1038, 0x20F0},
    {15, "Obrin", "OX-8N", "Obrin OX-8N", "Obrin OX-8N industrial label printer", 0x4E, 1680, 0x1039, 0x20F1},
    {15, "Obrin", "OX-8R", "Obrin OX-8R", "Obrin OX-8R industrial label printer", 0x4E, 1680, 0x103A, 0x20F2},
    {16, "Sastek", "SL-2", "Sastek SL-2", "Sastek SL-2 label printer", 0x02, 432, 0x103B, 0x2100},
    {16, "Sastek", "SL-2E", "Sastek SL-2E", "Sastek SL-2E label printer", 0x02, 432, 0x103C, 0x2101},
    {16, "Sastek", "SL-2U", "Sastek SL-2U", "Sastek SL-2U label printer", 0x02, 432, 0x103D, 0x2102},
    {16, "Sastek", "SL-3", "Sastek SL-3", "Sastek SL-3 label printer", 0x02, 432, 0x103E, 0x2103},
    {17, "Sastek", "SM-58", "Sastek SM-58", "Sastek SM-58 mobile receipt printer", 0x41, 384, 0x103F, 0x2110},
    {17, "Sastek", "SM-58B", "Sastek SM-58B", "Sastek SM-58B mobile receipt printer", 0x41, 384, 0x1040, 0x2111},
    {17, "Sastek", "SM-58W", "Sastek SM-58W", "Sastek SM-58W mobile receipt printer", 0x41, 384, 0x1041, 0x2112},
    {17, "Sastek", "SM-58L", "Sastek SM-58L", "Sastek SM-58L mobile receipt printer", 0x41, 384, 0x1042, 0x2113},
    {18, "Sastek", "SR-80", "Sastek SR-80", "Sastek SR-80 receipt printer", 0x01, 576, 0x1043, 0x2120},
    {18, "Sastek", "SR-80E", "Sastek SR-80E", "Sastek SR-80E receipt printer", 0x01, 576, 0x1044, 0x2121},
    {18, "Sastek", "SR-80W", "Sastek SR-80W", "Sastek SR-80W receipt printer", 0x01, 576, 0x1045, 0x2122},
    {19, "Hollin", "HL-200", "Hollin HL-200", "Hollin HL-200 label printer", 0x42, 576, 0x1046, 0x2130},
    {19, "Hollin", "HL-210", "Hollin HL-210", "Hollin HL-210 label printer", 0x42, 576, 0x1047, 0x2131},
    {19, "Hollin", "HL-220", "Hollin HL-220", "Hollin HL-220 label printer", 0x42, 576, 0x1048, 0x2132},
    {19, "Hollin", "HL-230", "Hollin HL-230", "Hollin HL-230 label printer", 0x42, 576, 0x1049, 0x2133},
    {20, "Hollin", "HM-10", "Hollin HM-10", "Hollin HM-10 mobile label printer", 0x40, 432, 0x104A, 0x2140},
    {20, "Hollin", "HM-10B", "Hollin HM-10B", "Hollin HM-10B mobile label printer", 0x40, 432, 0x104B, 0x2141},
    {20, "Hollin", "HM-11", "Hollin HM-11", "Hollin HM-11 mobile label printer", 0x40, 432, 0x104C, 0x2142},
    {20, "Hollin", "HM-12", "Hollin HM-12", "Hollin HM-12 mobile label printer", 0x40, 432, 0x104D, 0x2143},
    {21, "Hollin", "HW-600", "Hollin HW-600", "Hollin HW-600 wide label printer", 0x02, 848, 0x104E, 0x2150},
    {21, "Hollin", "HW-610", "Hollin HW-610", "Hollin HW-610 wide label printer", 0x02, 848, 0x104F, 0x2151},
    {21, "Hollin", "HW-620", "Hollin HW-620", "Hollin HW-620 wide label printer", 0x02, 848, 0x1050, 0x2152},
    {22, "Dravo", "DL-4", "Dravo DL-4", "Dravo DL-4 label printer", 0x46, 864, 0x1051, 0x2160},
    {22, "Dravo", "DL-4N", "Dravo DL-4N", "Dravo DL-4N label printer", 0x46, 864, 0x1052, 0x2161},
    {22, "Dravo", "DL-4W", "Dravo DL-4W", "Dravo DL-4W label printer", 0x46, 864, 0x1053, 0x2162},
    {22, "Dravo", "DL-5", "Dravo DL-5", "Dravo DL-5 label printer", 0x46, 864, 0x1054, 0x2163},
    {23, "Dravo", "DM-2", "Dravo DM-2", "Dravo DM-2 mobile label printer", 0x41, 384, 0x1055, 0x2170},
    {23, "Dravo", "DM-2B", "Dravo DM-2B", "Dravo DM-2B mobile label printer", 0x41, 384, 0x1056, 0x2171},
    {23, "Dravo", "DM-2L", "Dravo DM-2L", "Dravo DM-2L mobile label printer", 0x41, 384, 0x1057, 0x2172},
    {23, "Dravo", "DM-3", "Dravo DM-3", "Dravo DM-3 mobile label printer", 0x41, 384, 0x1058, 0x2173},
    {24, "Dravo", "DR-80", "Dravo DR-80", "Dravo DR-80 receipt printer", 0x01, 576, 0x1059, 0x2180},
    {24, "Dravo", "DR-80N", "Dravo DR-80N", "Dravo DR-80N receipt printer", 0x01, 576, 0x105A, 0x2181},
    {25, "Kestra", "KL-300", "Kestra KL-300", "Kestra KL-300 label printer", 0x42, 848, 0x105B, 0x2190},
    {25, "Kestra", "KL-300N", "Kestra KL-300N", "Kestra KL-300N label printer", 0x42, 848, 0x105C, 0x2191},
    {25, "Kestra", "KL-310", "Kestra KL-310", "Kestra KL-310 label printer", 0x42, 848, 0x105D, 0x2192},
    {25, "Kestra", "KL-320", "Kestra KL-320", "Kestra KL-320 label printer", 0x42, 848, 0x105E, 0x2193},
    {26, "Kestra", "KR-80", "Kestra KR-80", "Kestra KR-80 receipt printer", 0x01, 576, 0x105F, 0x21A0},
    {26, "Kestra", "KR-80E", "Kestra KR-80E", "Kestra KR-80E receipt printer", 0x01, 576, 0x1060, 0x21A1},
    {26, "Kestra", "KR-80U", "Kestra KR-80U", "Kestra KR-80U receipt printer", 0x01, 576, 0x1061, 0x21A2},
    {26, "Kestra", "KR-82", "Kestra KR-82", "Kestra KR-82 receipt printer", 0x01, 576, 0x1062, 0x21A3},
    // Generic model: accepts every command set.
    {-1, "Unknown", "unknown", "", "", 0xFFFFFFFFu, 0, 0, 0},
};

}  // namespace rendek

namespace rendek {

// Looks a model up by its name column alone. strcmp compares up to the terminator, so "RX100"
// finds the first row and not "RX100P", while "rx100" and the short name "Rendek RX100" find
// nothing. An empty name finds nothing either, as no row has an empty model name. "unknown" finds
// the generic last row, but its brand spelling "Unknown" does not. The answer points into the
// constant table, so it stays valid for the whole run and the caller must not free it. Create()
// turns a null answer into RENDEK_UNKNOWN_MODEL.
const ModelRow* FindModel(const char* name)
{
    // strcmp is undefined on a null pointer, and Create() hands the model pointer on as it came,
    // so a null name has to be turned away before the loop. A null model given to
    // PrtPrinterCreatorA() therefore ends as RENDEK_UNKNOWN_MODEL, while RENDEK_PARAMETER_ERROR is
    // the answer to a null printer argument.
    if (name == nullptr) return nullptr;
    // The loop may read the name of each of the kModelCount rows, so the count and the number of
    // initialisers must agree. With too few rows the language fills the rest with zeros, and
    // strcmp would then be given null names; with too many the table does not compile. Adding a
    // model therefore means raising kModelCount, now 99, in the same step. Model names must stay
    // unique as well: of two equal ones only the upper row can be found.
    for (const ModelRow& row : kModelTable)
        if (std::strcmp(row.modelName, name) == 0) return &row;
    // Reached once all names have been compared without a match. The generic row is no fallback: a
    // misspelt name such as "RX-100" gives null, and a caller that wants the generic model has to
    // ask for "unknown". This keeps a typing error from producing a printer whose flags allow
    // every command set.
    return nullptr;
}

// Finds the row that speaks for a whole class; NewCommandContext() takes the class code, model
// name and flags from it, so the matched row's own flags do not reach the printer. CL-440, for
// example, lists 0x42, but class 6 starts with CL-420 and 0x02: a printer created as "CL-440"
// carries the name "CL-420" and lacks the CPCL bit 0x40. Likewise RX120W with 0x43 becomes RX100
// with 0x42. Row order inside a class is thus behaviour, not layout.
const ModelRow& FirstRowOfClass(const ModelRow& row)
{
    // The scan starts at the top and does not stop where the class changes, so the rows of a class
    // need not be adjacent; just the topmost one counts. For CM-3 of class 7 it passes the 26 rows
    // of classes 1 to 6 and answers with the 27th, CM-2. A new model added below the first row of
    // its class leaves the existing printers as they are, while one put above it changes them all.
    // Only the class code is compared, so giving a used code to another family would merge the
    // two.
    for (const ModelRow& candidate : kModelTable)
        if (candidate.classCode == row.classCode) return candidate;
    // A row of kModelTable does not get this far, because the scan meets that row itself at the
    // latest; the generic row, the only one of class -1, is answered that way. The line serves a
    // row built elsewhere whose class code the table does not have. The result then refers to the
    // caller's object and not to the table, so it lives only as long as that object, and a
    // reference obtained from a temporary must not be kept.
    return row;
}

}  // namespace rendek
