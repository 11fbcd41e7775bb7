; The Windows installer: the CLAP and VST3 plug-ins into the folders where hosts look
; for them (%COMMONPROGRAMFILES%\CLAP and \VST3), an uninstaller, and its entry in the
; system's list of apps. scripts/build-windows.sh --dist runs it as
;
;   makensis -DVERSION=<x.y.z> -DSTAGE=<folder> -DOUTFILE=<setup.exe> installer.nsi
;
; where STAGE holds CLAP\, VST3\ and LICENSE.txt as the release zip lays them out.
;
; setup.exe /S installs silently. /CLAP or /VST3 installs only the formats named; an
; install over an earlier one runs the earlier uninstaller first (so that nothing of
; it stays behind) and keeps its choice of formats unless told otherwise.

Unicode true
Target amd64-unicode
ManifestDPIAware true
SetCompressor /SOLID lzma

!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh
!include Sections.nsh

!define PRODUCT "Taluvane Zelvo"
!define PUBLISHER "Taluvane"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT}"
!define CLAP_DIR "$COMMONFILES64\CLAP"
!define CLAP_FILE "${CLAP_DIR}\${PRODUCT}.clap"
!define VST3_BUNDLE "$COMMONFILES64\VST3\${PRODUCT}.vst3"
!define VST3_BINARY_DIR "${VST3_BUNDLE}\Contents\x86_64-win"
!define VST3_BINARY "${VST3_BINARY_DIR}\${PRODUCT}.vst3"
!define UNINSTALLER "Uninstall.exe"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${PRODUCT}"
RequestExecutionLevel admin
ShowInstDetails show
ShowUninstDetails show
BrandingText "${PRODUCT} ${VERSION}"

VIProductVersion "${VERSION}.0"
VIAddVersionKey ProductName "${PRODUCT}"
VIAddVersionKey CompanyName "${PUBLISHER}"
VIAddVersionKey ProductVersion "${VERSION}"
VIAddVersionKey FileVersion "${VERSION}"
VIAddVersionKey FileDescription "${PRODUCT} ${VERSION} setup"
VIAddVersionKey LegalCopyright "GPL-3.0-or-later"

!define MUI_ABORTWARNING
!define MUI_LICENSEPAGE_TEXT_TOP "${PRODUCT} is free software under the GNU General Public License."
!define MUI_LICENSEPAGE_TEXT_BOTTOM \
  "You may use, share and change it under these terms. Click Next to continue."
!define MUI_LICENSEPAGE_BUTTON "$(^NextBtn)"
!insertmacro MUI_PAGE_LICENSE "${STAGE}/LICENSE.txt"
!define MUI_PAGE_CUSTOMFUNCTION_LEAVE ComponentsLeave
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!define MUI_UNCONFIRMPAGE_TEXT_TOP "The plug-ins will be removed from $COMMONFILES64, \
  and the uninstaller from the folder below. Your own presets stay."
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

; Both the installer and the uninstaller need administrator rights for the folders
; and the registry key.
!macro RequireAdministrator
  UserInfo::GetAccountType
  Pop $0
  ${If} $0 != "Admin"
    MessageBox MB_ICONSTOP "${PRODUCT} needs administrator rights to change $COMMONFILES64." \
      /SD IDOK
    SetErrorLevel 740
    Quit
  ${EndIf}
!macroend

; An earlier install goes first, through its own uninstaller, which knows what it put
; where. It runs from a copy (told the install folder by _?=): the installer can then
; wait for it, and it can delete the installed uninstaller.
Section "-Earlier install"
  ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $0 != ""
  ${AndIf} ${FileExists} "$0\${UNINSTALLER}"
    DetailPrint "Removing the installed version first"
    InitPluginsDir
    CopyFiles /SILENT "$0\${UNINSTALLER}" "$PLUGINSDIR\earlier-uninstall.exe"
    ExecWait '"$PLUGINSDIR\earlier-uninstall.exe" /S _?=$0' $1
    Delete "$PLUGINSDIR\earlier-uninstall.exe"
    ${If} $1 != 0
      DetailPrint "The earlier uninstaller failed ($1); its files are overwritten"
    ${EndIf}
  ${EndIf}
SectionEnd

Section "CLAP plug-in" SectionClap
  SetOutPath "${CLAP_DIR}"
  File "${STAGE}/CLAP/${PRODUCT}.clap"
SectionEnd

Section "VST3 plug-in" SectionVst3
  SetOutPath "${VST3_BINARY_DIR}"
  File "${STAGE}/VST3/${PRODUCT}.vst3/Contents/x86_64-win/${PRODUCT}.vst3"
SectionEnd

; The uninstaller and its entry, which records the formats installed.
Section "-Uninstaller"
  SetOutPath "$INSTDIR"
  File "${STAGE}/LICENSE.txt"
  WriteUninstaller "$INSTDIR\${UNINSTALLER}"
  StrCpy $2 0
  ${If} ${SectionIsSelected} ${SectionClap}
    SectionGetSize ${SectionClap} $0
    IntOp $2 $2 + $0
  ${EndIf}
  ${If} ${SectionIsSelected} ${SectionVst3}
    SectionGetSize ${SectionVst3} $0
    IntOp $2 $2 + $0
  ${EndIf}
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${UNINSTALLER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER}" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $2
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  ${If} ${SectionIsSelected} ${SectionClap}
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "ClapInstalled" 1
  ${EndIf}
  ${If} ${SectionIsSelected} ${SectionVst3}
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "Vst3Installed" 1
  ${EndIf}
SectionEnd

!insertmacro MUI_FUNCTION_DESCRIPTION_BEGIN
  !insertmacro MUI_DESCRIPTION_TEXT ${SectionClap} "The CLAP plug-in, into ${CLAP_DIR}"
  !insertmacro MUI_DESCRIPTION_TEXT ${SectionVst3} "The VST3 plug-in, into $COMMONFILES64\VST3"
!insertmacro MUI_FUNCTION_DESCRIPTION_END

; Selects a format's section when `flag` is 1, clears it otherwise.
!macro SelectFormat section flag
  ${If} ${flag} == 1
    !insertmacro SelectSection ${section}
  ${Else}
    !insertmacro UnselectSection ${section}
  ${EndIf}
!macroend

Function .onInit
  SetRegView 64
  !insertmacro RequireAdministrator
  ${GetParameters} $R0
  ClearErrors
  ${GetOptions} $R0 "/CLAP" $0
  ${IfNot} ${Errors}
    StrCpy $1 1
  ${Else}
    StrCpy $1 0
  ${EndIf}
  ClearErrors
  ${GetOptions} $R0 "/VST3" $0
  ${IfNot} ${Errors}
    StrCpy $2 1
  ${Else}
    StrCpy $2 0
  ${EndIf}
  ; No choice given: the earlier install's, else both.
  ${If} $1 == 0
  ${AndIf} $2 == 0
    ReadRegDWORD $1 HKLM "${UNINSTALL_KEY}" "ClapInstalled"
    ReadRegDWORD $2 HKLM "${UNINSTALL_KEY}" "Vst3Installed"
  ${EndIf}
  ${If} $1 != 1
  ${AndIf} $2 != 1
    StrCpy $1 1
    StrCpy $2 1
  ${EndIf}
  !insertmacro SelectFormat ${SectionClap} $1
  !insertmacro SelectFormat ${SectionVst3} $2
FunctionEnd

Function ComponentsLeave
  ${IfNot} ${SectionIsSelected} ${SectionClap}
  ${AndIfNot} ${SectionIsSelected} ${SectionVst3}
    MessageBox MB_ICONEXCLAMATION "Choose CLAP, VST3 or both."
    Abort
  ${EndIf}
FunctionEnd

Function un.onInit
  SetRegView 64
  !insertmacro RequireAdministrator
FunctionEnd

; Only what the installer wrote: never the folders other plug-ins share, nor the
; user's own presets (in %APPDATA%).
Section "Uninstall"
  ReadRegDWORD $0 HKLM "${UNINSTALL_KEY}" "ClapInstalled"
  ${If} $0 == 1
    Delete "${CLAP_FILE}"
  ${EndIf}
  ReadRegDWORD $0 HKLM "${UNINSTALL_KEY}" "Vst3Installed"
  ${If} $0 == 1
    Delete "${VST3_BINARY}"
    RMDir "${VST3_BINARY_DIR}"
    RMDir "${VST3_BUNDLE}\Contents"
    RMDir "${VST3_BUNDLE}"
  ${EndIf}
  Delete "$INSTDIR\LICENSE.txt"
  Delete "$INSTDIR\${UNINSTALLER}"
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
