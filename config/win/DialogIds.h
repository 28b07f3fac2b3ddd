#pragma once
// The identifiers of the dialog templates and their controls (Dialogs.rc).

#define IDD_SETTINGS 200
#define IDC_FONTGROUP 201
#define IDC_FONTNAME 202
#define IDC_FONTCOLOUR 203
#define IDC_INVERT 204
#define IDC_BGCOLOUR 205
#define IDC_NODENAME 206
#define IDC_PORT 207
#define IDC_PORTSPIN 208
#define IDC_GROUP 209
#define IDC_GROUPSPIN 210
#define IDC_ADAPTER 211

#define IDD_ABOUT 300
#define IDC_BANNER 301
#define IDC_PROGRAMNAME 302
#define IDC_PROGRAMVERSION 303
#define IDC_COPYRIGHT 304
#define IDC_WEBLINK 305
