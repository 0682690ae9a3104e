; The Windows installer (NSIS 3). scripts/package passes the names and the version (-D) and
; writes the components it found in the builds (components.nsh: one section per plug-in file,
; its folder page, its files; see packaging/layout.tsv).
;   setup.exe                      the pages: licence-free welcome, components, one folder page
;                                  per chosen component, progress
;   setup.exe /S                   silent: every component this Windows runs (on 32-bit Windows
;                                  only the 32-bit ones), each into its usual folder
;   setup.exe /S /COMPONENTS=vst2-64,clap-32
;                                  silent, only the components named (ids as in components.nsh);
;                                  an id it does not know, or a list that leaves nothing this
;                                  Windows runs, ends it with exit code 2 before it changes
;                                  anything (no file, no uninstaller, no registry entry)
; The uninstaller, registered in Add/Remove Programs, removes the files this installer wrote
; (from the folders recorded at install time), then each folder it leaves empty, and its entry.
Unicode true
ManifestDPIAware true
SetCompressor /SOLID lzma
RequestExecutionLevel admin
; No build time in the file: the same inputs give the same bytes.
SetDateSave on
CRCCheck on

!include "MUI2.nsh"
!include "x64.nsh"
!include "FileFunc.nsh"
!include "StrFunc.nsh"
${StrStr}

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${NAME}"
!define UNINSTALLER "Uninstall ${NAME}.exe"

Name "${NAME} ${VERSION}"
OutFile "${OUTFILE}"
; The uninstaller's folder; the plug-in files go to their own folders (the component pages).
InstallDir "$PROGRAMFILES\${VENDOR}\${NAME}"
BrandingText "${VENDOR} ${NAME} ${VERSION}"
VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "${NAME}"
VIAddVersionKey "CompanyName" "${VENDOR}"
VIAddVersionKey "FileDescription" "${NAME} ${VERSION} setup"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "LegalCopyright" "${VENDOR}"

!define MUI_ABORTWARNING
!define MUI_COMPONENTSPAGE_NODESC
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_COMPONENTS
!include "${COMPONENTS}"
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

; The components' folders, defaults and uninstall steps, written by scripts/package.
!insertmacro COMPONENT_SECTIONS

Section "-registration"
    SetOutPath "$INSTDIR"
    WriteUninstaller "$INSTDIR\${UNINSTALLER}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${NAME} ${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${VENDOR}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}"'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER}" /S'
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Function .onInit
    ${If} ${RunningX64}
        SetRegView 64
        StrCpy $INSTDIR "$PROGRAMFILES64\${VENDOR}\${NAME}"
    ${EndIf}
    !insertmacro COMPONENT_DEFAULTS
    ; /COMPONENTS=id,id,...: only those (silent installs choose this way).
    ${GetParameters} $R0
    ClearErrors
    ${GetOptions} $R0 "/COMPONENTS=" $R1
    ${IfNot} ${Errors}
        Call RefuseUnknownComponents
        !insertmacro COMPONENT_CHOICE ",$R1,"
        StrCpy $R4 0
        !insertmacro COMPONENT_ANY_SELECTED $R4
        ${If} $R4 == 0
            StrCpy $R5 "/COMPONENTS=$R1 leaves no component this Windows runs; choose from ${COMPONENT_IDS}"
            Call RefuseChoice
        ${EndIf}
    ${EndIf}
FunctionEnd

; $R1: the ids of /COMPONENTS=, separated by commas; stops the installer when one is unknown.
Function RefuseUnknownComponents
    StrCpy $R6 "$R1,"
    StrLen $R8 $R6
    StrCpy $R7 0
    StrCpy $R3 ""
    StrCpy $R5 ""
    ${DoWhile} $R7 < $R8
        StrCpy $R9 $R6 1 $R7
        ${If} $R9 == ","
            ${If} $R3 != ""
                ${StrStr} $R2 ",${COMPONENT_IDS}," ",$R3,"
                ${If} $R2 == ""
                    StrCpy $R5 "$R5 $R3"
                ${EndIf}
            ${EndIf}
            StrCpy $R3 ""
        ${Else}
            StrCpy $R3 "$R3$R9"
        ${EndIf}
        IntOp $R7 $R7 + 1
    ${Loop}
    ${If} $R5 != ""
        StrCpy $R5 "no such component:$R5; /COMPONENTS= takes ${COMPONENT_IDS}"
        Call RefuseChoice
    ${EndIf}
FunctionEnd

; $R5: why; ends the installer before any page or section, with exit code 2.
Function RefuseChoice
    ${IfNot} ${Silent}
        MessageBox MB_OK|MB_ICONSTOP "${NAME} ${VERSION} setup: $R5"
    ${EndIf}
    SetErrorLevel 2
    Quit
FunctionEnd

Function un.onInit
    ${If} ${RunningX64}
        SetRegView 64
    ${EndIf}
FunctionEnd

Section "Uninstall"
    !insertmacro COMPONENT_UNINSTALL
    Delete "$INSTDIR\${UNINSTALLER}"
    RMDir "$INSTDIR"
    RMDir "$INSTDIR\.."
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
