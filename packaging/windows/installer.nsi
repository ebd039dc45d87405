; The Windows installer of KOV Plenth, made by scripts/build-windows.sh with Debian's NSIS:
;   makensis -DVERSION=1.0.0 -DBUNDLE=<the built KOV Plenth.vst3> -DLICENCE=<LICENSE>
;            -DARTWORK=<folder of scripts/windows-artwork.sh> -DOUTFILE=<setup.exe> installer.nsi
; It asks who the plug-in is for: all users (administrators: Common Files\VST3, where every
; Windows host looks) or just the current user (no administrator: the per-user VST3 folder
; that VST3 hosts scan too). Silent installs take /S with /ALLUSERS or /CURRENTUSER. The
; uninstaller, listed in the list of programs of the same users, takes all of it away again.
; a 64-bit installer, as the plug-in is: it runs where the plug-in can
Target amd64-unicode
Unicode true
!define PRODUCT "KOV Plenth"
!define VENDOR "Kovarin"
!define BUNDLE_NAME "${PRODUCT}.vst3"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT}"

; administrators choose; everyone else installs for themselves without being asked for rights
!define MULTIUSER_EXECUTIONLEVEL Highest
!define MULTIUSER_MUI
!define MULTIUSER_INSTALLMODE_COMMANDLINE
!define MULTIUSER_USE_PROGRAMFILES64
!define MULTIUSER_INSTALLMODE_INSTDIR "${VENDOR}\${PRODUCT}"
!define MULTIUSER_INSTALLMODE_FUNCTION vst3FolderForThisMode
!define MULTIUSER_INSTALLMODE_UNFUNCTION un.vst3FolderForThisMode
!define MULTIUSER_INSTALLMODEPAGE_TEXT_TOP "Install ${PRODUCT} for every user of this computer, or only for you. Installing for everyone needs administrator rights."
!define MULTIUSER_INSTALLMODEPAGE_TEXT_ALLUSERS "For all users: Common Files\VST3"
!define MULTIUSER_INSTALLMODEPAGE_TEXT_CURRENTUSER "Just for me: my own VST3 folder (no administrator)"
!include MultiUser.nsh
!include MUI2.nsh
!include LogicLib.nsh
!include x64.nsh

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
BrandingText "${PRODUCT} ${VERSION}"
SetCompressor /SOLID lzma
VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "${PRODUCT}"
VIAddVersionKey "CompanyName" "${VENDOR}"
VIAddVersionKey "FileDescription" "${PRODUCT} ${VERSION} setup"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "LegalCopyright" "GPL-3.0-or-later"

; where the bundle goes in the chosen mode
Var Vst3Folder

!define MUI_ICON "${ARTWORK}\plenth.ico"
!define MUI_UNICON "${ARTWORK}\plenth.ico"
!define MUI_WELCOMEFINISHPAGE_BITMAP "${ARTWORK}\welcome.bmp"
!define MUI_UNWELCOMEFINISHPAGE_BITMAP "${ARTWORK}\welcome.bmp"
!define MUI_HEADERIMAGE
!define MUI_HEADERIMAGE_RIGHT
!define MUI_HEADERIMAGE_BITMAP "${ARTWORK}\header.bmp"
!define MUI_ABORTWARNING
!define MUI_COMPONENTSPAGE_NODESC

!define MUI_WELCOMEPAGE_TEXT "This installs ${PRODUCT} ${VERSION}, the one-knob mastering plug-in, as a VST3 for your host's master bus.$\r$\n$\r$\nClose your host before you go on, so that it loads the new version when it starts again."
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_LICENSE "${LICENCE}"
!insertmacro MULTIUSER_PAGE_INSTALLMODE
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_TITLE "${PRODUCT} is installed"
!define MUI_FINISHPAGE_TEXT "${PRODUCT} is in$\r$\n$Vst3Folder\${BUNDLE_NAME}$\r$\n$\r$\nYour VST3 host finds it there the next time it scans its plug-ins. To remove it, uninstall ${PRODUCT} from the list of programs."
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

!macro VST3_FOLDER_FOR_THIS_MODE
    ${If} $MultiUser.InstallMode == "AllUsers"
        StrCpy $Vst3Folder "$COMMONFILES64\VST3"
    ${Else}
        StrCpy $Vst3Folder "$LOCALAPPDATA\Programs\Common\VST3"
    ${EndIf}
!macroend
Function vst3FolderForThisMode
    !insertmacro VST3_FOLDER_FOR_THIS_MODE
FunctionEnd
Function un.vst3FolderForThisMode
    !insertmacro VST3_FOLDER_FOR_THIS_MODE
FunctionEnd

Function .onInit
    SetRegView 64
    !insertmacro MULTIUSER_INIT
FunctionEnd

Section "${PRODUCT} VST3" Vst3
    SectionIn RO
    SetRegView 64
    ; a bundle replaced whole: nothing an earlier version had is left in it
    RMDir /r "$Vst3Folder\${BUNDLE_NAME}"
    SetOutPath "$Vst3Folder\${BUNDLE_NAME}"
    File /r "${BUNDLE}\*"

    SetOutPath "$INSTDIR"
    WriteUninstaller "$INSTDIR\Uninstall.exe"
    ; SHCTX: the machine's list of programs for all users, the user's own otherwise
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\Uninstall.exe,0"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "Publisher" "${VENDOR}"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$Vst3Folder\${BUNDLE_NAME}"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
    WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1
    DetailPrint "${PRODUCT} is in $Vst3Folder\${BUNDLE_NAME}"
SectionEnd

; The uninstaller serves the mode it was installed in: it is the one the user's own list of
; programs names, or else the machine's.
Function un.onInit
    SetRegView 64
    !insertmacro MULTIUSER_UNINIT
    ReadRegStr $0 HKCU "${UNINSTALL_KEY}" "UninstallString"
    ${If} $0 == '"$INSTDIR\Uninstall.exe"'
        Call un.MultiUser.InstallMode.CurrentUser
    ${Else}
        Call un.MultiUser.InstallMode.AllUsers
    ${EndIf}
FunctionEnd

Section "Uninstall"
    SetRegView 64
    RMDir /r "$Vst3Folder\${BUNDLE_NAME}"
    RMDir "$Vst3Folder" ; only if no other plug-in is left in it
    Delete "$INSTDIR\Uninstall.exe"
    RMDir "$INSTDIR"
    RMDir "$INSTDIR\.." ; the vendor's folder, if empty
    DeleteRegKey SHCTX "${UNINSTALL_KEY}"
    ${If} $MultiUser.InstallMode == "CurrentUser" ; the per-user folders, if nothing else is in them
        RMDir "$LOCALAPPDATA\Programs\Common"
        RMDir "$LOCALAPPDATA\Programs"
    ${EndIf}
SectionEnd
