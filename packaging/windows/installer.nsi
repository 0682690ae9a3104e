; The Windows installer (NSIS 3). scripts/package passes the names and the version (-D) and
; writes the components it found in the builds (components.nsh: one section per plug-in file,
; its folder page, its files; see packaging/layout.tsv).
;   setup.exe                      the pages: licence-free welcome, components, one folder page
;                                  per chosen component, progress
;   setup.exe /S                   silent: every component this Windows runs (on 32-bit Windows
;                                  only the 32-bit ones), each into its usual folder
;   setup.exe /S /COMPONENTS=vst2-64,clap-32
;                                  silent, only the components named (ids as in components.nsh)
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
        !insertmacro COMPONENT_CHOICE ",$R1,"
    ${EndIf}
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
