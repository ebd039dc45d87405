; The Windows installer of KOV Plenth, made by scripts/build-windows.sh with Debian's NSIS:
;   makensis -DVERSION=1.0.0 -DBUNDLE=<the built KOV Plenth.vst3> -DMASTER=<plenth-master.exe>
;            -DLICENCE=<LICENSE> -DNOTICES=<THIRD-PARTY-NOTICES.md> -DLICENCES=<the libraries' licences>
;            -DARTWORK=<folder of scripts/windows-artwork.sh> -DOUTFILE=<setup.exe> installer.nsi
; It asks who the plug-in is for: all users (administrators: Common Files\VST3, where every
; Windows host looks) or just the current user (no administrator: the per-user VST3 folder
; that VST3 hosts scan too). plenth-master, the same engine for files, comes along beside the
; uninstaller unless left out, and its folder joins the PATH if asked. Silent installs take /S
; with /ALLUSERS or /CURRENTUSER, and /ADDTOPATH. The uninstaller, listed in the list of
; programs of the same users, takes all of it away again.
; a 64-bit installer, as the plug-in is: it runs where the plug-in can
Target amd64-unicode
Unicode true
!define PRODUCT "KOV Plenth"
!define VENDOR "Kovarin"
!define BUNDLE_NAME "${PRODUCT}.vst3"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT}"
; where each kind of install keeps its PATH
!define USER_ENVIRONMENT "Environment"
!define MACHINE_ENVIRONMENT "SYSTEM\CurrentControlSet\Control\Session Manager\Environment"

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
!include WinMessages.nsh
!include Sections.nsh
${Using:StrFunc} UnStrRep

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
; what the finish page says of plenth-master, if it was installed
Var MasterWhere

!define MUI_ICON "${ARTWORK}\plenth.ico"
!define MUI_UNICON "${ARTWORK}\plenth.ico"
!define MUI_WELCOMEFINISHPAGE_BITMAP "${ARTWORK}\welcome.bmp"
!define MUI_UNWELCOMEFINISHPAGE_BITMAP "${ARTWORK}\welcome.bmp"
!define MUI_HEADERIMAGE
!define MUI_HEADERIMAGE_RIGHT
!define MUI_HEADERIMAGE_BITMAP "${ARTWORK}\header.bmp"
!define MUI_ABORTWARNING
!define MUI_COMPONENTSPAGE_SMALLDESC

!define MUI_WELCOMEPAGE_TEXT "This installs ${PRODUCT} ${VERSION}, the one-knob mastering plug-in, as a VST3 for your host's master bus.$\r$\n$\r$\nClose your host before you go on, so that it loads the new version when it starts again."
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_LICENSE "${LICENCE}"
!insertmacro MULTIUSER_PAGE_INSTALLMODE
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_TITLE "${PRODUCT} is installed"
!define MUI_FINISHPAGE_TEXT "${PRODUCT} is in$\r$\n$Vst3Folder\${BUNDLE_NAME}$\r$\n$\r$\nYour VST3 host finds it there the next time it scans its plug-ins.$MasterWhere$\r$\n$\r$\nTo remove it, uninstall ${PRODUCT} from the list of programs."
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


Section "${PRODUCT} VST3" SecVst3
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

Section "plenth-master, for files" SecMaster
    SetOutPath "$INSTDIR"
    File "${MASTER}"
    File "${LICENCE}"
    File "${NOTICES}"
    SetOutPath "$INSTDIR\licences"
    File "${LICENCES}\*.txt"
    StrCpy $MasterWhere "$\r$\n$\r$\nplenth-master is in $INSTDIR."
SectionEnd

; The PATH as it is written in the registry, unexpanded. NSIS holds at most NSIS_MAX_STRLEN
; characters: a longer PATH is left alone rather than cut.
!macro READ_PATH OUT
    ${If} $MultiUser.InstallMode == "AllUsers"
        ReadRegStr ${OUT} HKLM "${MACHINE_ENVIRONMENT}" "Path"
    ${Else}
        ReadRegStr ${OUT} HKCU "${USER_ENVIRONMENT}" "Path"
    ${EndIf}
!macroend
!macro WRITE_PATH VALUE
    ${If} $MultiUser.InstallMode == "AllUsers"
        WriteRegExpandStr HKLM "${MACHINE_ENVIRONMENT}" "Path" "${VALUE}"
    ${Else}
        WriteRegExpandStr HKCU "${USER_ENVIRONMENT}" "Path" "${VALUE}"
    ${EndIf}
    SendMessage ${HWND_BROADCAST} ${WM_SETTINGCHANGE} 0 "STR:Environment" /TIMEOUT=5000
!macroend
; whether a PATH fills (or was cut to) the most NSIS can hold
!define /math PATH_MOST ${NSIS_MAX_STRLEN} - 1
!macro _PathTooLong _a _b _t _f
    StrLen $R9 `${_b}`
    IntCmp $R9 ${PATH_MOST} `${_t}` `${_f}` `${_t}`
!macroend
!define PathTooLong `"" PathTooLong`
!macro DELETE_PATH
    ${If} $MultiUser.InstallMode == "AllUsers"
        DeleteRegValue HKLM "${MACHINE_ENVIRONMENT}" "Path"
    ${Else}
        DeleteRegValue HKCU "${USER_ENVIRONMENT}" "Path"
    ${EndIf}
    SendMessage ${HWND_BROADCAST} ${WM_SETTINGCHANGE} 0 "STR:Environment" /TIMEOUT=5000
!macroend

Section /o "Add plenth-master to the PATH" SecPath
    !insertmacro READ_PATH $0
    ${If} ${PathTooLong} "$0;$INSTDIR"
        DetailPrint "The PATH is too long to change safely here: add $INSTDIR to it yourself."
    ${ElseIf} $0 == ""
        !insertmacro WRITE_PATH "$INSTDIR"
    ${Else}
        !insertmacro WRITE_PATH "$0;$INSTDIR"
    ${EndIf}
SectionEnd

!insertmacro MUI_FUNCTION_DESCRIPTION_BEGIN
    !insertmacro MUI_DESCRIPTION_TEXT ${SecVst3} "The plug-in, for every VST3 host."
    !insertmacro MUI_DESCRIPTION_TEXT ${SecMaster} "The same mastering for whole folders of files, from the command line."
    !insertmacro MUI_DESCRIPTION_TEXT ${SecPath} "So that plenth-master runs from any folder in a new command window."
!insertmacro MUI_FUNCTION_DESCRIPTION_END

; the PATH needs plenth-master; /ADDTOPATH asks for it in a silent install
Function .onSelChange
    ${If} ${SectionIsSelected} ${SecPath}
        !insertmacro SelectSection ${SecMaster}
    ${EndIf}
FunctionEnd

Function .onInit
    SetRegView 64
    !insertmacro MULTIUSER_INIT
    ${GetParameters} $0
    ClearErrors
    ${GetOptions} $0 "/ADDTOPATH" $1
    ${IfNot} ${Errors}
        !insertmacro SelectSection ${SecPath}
    ${EndIf}
FunctionEnd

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
    !insertmacro READ_PATH $0
    ${UnStrRep} $1 $0 ";$INSTDIR" ""
    ${If} ${PathTooLong} "$0"
        DetailPrint "The PATH is too long to change safely here: take $INSTDIR out of it yourself."
    ${ElseIf} $1 != $0
        !insertmacro WRITE_PATH $1
    ${ElseIf} $0 == "$INSTDIR" ; the PATH was made for it
        !insertmacro DELETE_PATH
    ${EndIf}
    Delete "$INSTDIR\plenth-master.exe"
    Delete "$INSTDIR\LICENSE"
    Delete "$INSTDIR\THIRD-PARTY-NOTICES.md"
    RMDir /r "$INSTDIR\licences"
    Delete "$INSTDIR\Uninstall.exe"
    RMDir "$INSTDIR"
    RMDir "$INSTDIR\.." ; the vendor's folder, if empty
    DeleteRegKey SHCTX "${UNINSTALL_KEY}"
    ${If} $MultiUser.InstallMode == "CurrentUser" ; the per-user folders, if nothing else is in them
        RMDir "$LOCALAPPDATA\Programs\Common"
        RMDir "$LOCALAPPDATA\Programs"
    ${EndIf}
SectionEnd
