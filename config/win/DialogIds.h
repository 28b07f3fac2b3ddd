#pragma once
// The identifiers of the dialog templates and their controls (Dialogs.rc),
// each control named after the component it is.

#define IDD_SETTINGS 200
#define IDC_gbTivoraFont 201
#define IDC_edTivoraFontName 202
#define IDC_edTivoraFontColour 203
#define IDC_btTivoraInvertColours 204
#define IDC_edTivoraBackgroundColour 205
#define IDC_edNodeName 206
#define IDC_edMainUDPPort 207
#define IDC_edMainUDPPortSpin 208
#define IDC_edGroup 209
#define IDC_edGroupSpin 210
#define IDC_edNetworkAdapter 211

#define IDD_ABOUT 300
#define IDC_RTFLabel1 301
#define IDC_laProgramName 302
#define IDC_laProgramVersion 303
#define IDC_laCopyright 304
#define IDC_laWebLink 305
