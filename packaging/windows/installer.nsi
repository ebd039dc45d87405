; The Windows installer of KOV Plenth, made by scripts/build-windows.sh with Debian's NSIS:
;   makensis -DVERSION=1.0.0 -DBUNDLE=<the built KOV Plenth.vst3> [-DCLAP=<the built KOV Plenth.clap>] -DMASTER=<plenth-master.exe>
;            -DLICENCE=<LICENSE> -DNOTICES=<THIRD-PARTY-NOTICES.md> -DLICENCES=<the libraries' licences>
;            -DARTWORK=<folder of scripts/windows-artwork.sh> -DOUTFILE=<setup.exe> installer.nsi
; It asks who the plug-in is for: all users (administrators: Common Files\VST3, where every
; Windows host looks) or just the current user (no administrator: the per-user VST3 folder
; that VST3 hosts scan too). The CLAP, unless left out, goes to the CLAP folder of the same
; users (Common Files\CLAP, or the per-user one). plenth-master, the same engine for files, comes along beside the
; uninstaller unless left out, and its folder joins the PATH if asked. Silent installs take /S
; with /ALLUSERS or /CURRENTUSER, and /ADDTOPATH. The uninstaller, listed in the list of
; programs of the same users, takes all of it away again.
; a 64-bit installer, as the plug-in is: it runs where the plug-in can
Target amd64-unicode
Unicode true
!define PRODUCT "KOV Plenth"
!define VENDOR "Kovarin"
!define BUNDLE_NAME "${PRODUCT}.vst3"
!define CLAP_NAME "${PRODUCT}.clap"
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
!define MULTIUSER_INSTALLMODEPAGE_TEXT_ALLUSERS "For all users: Common Files\VST3 and Common Files\CLAP"
!define MULTIUSER_INSTALLMODEPAGE_TEXT_CURRENTUSER "Just for me: my own VST3 and CLAP folders (no administrator)"
!include MultiUser.nsh
!include MUI2.nsh
!include LogicLib.nsh
!include x64.nsh
!include WinMessages.nsh
!include Sections.nsh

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

; where the bundle and the CLAP go in the chosen mode
Var Vst3Folder
Var ClapFolder
; what the finish page says of the CLAP and plenth-master, if they were installed, and of the
; PATH, if it could not be changed
Var ClapWhere
Var MasterWhere
Var PathNote

!define MUI_ICON "${ARTWORK}\plenth.ico"
!define MUI_UNICON "${ARTWORK}\plenth.ico"
!define MUI_WELCOMEFINISHPAGE_BITMAP "${ARTWORK}\welcome.bmp"
!define MUI_UNWELCOMEFINISHPAGE_BITMAP "${ARTWORK}\welcome.bmp"
!define MUI_HEADERIMAGE
!define MUI_HEADERIMAGE_RIGHT
!define MUI_HEADERIMAGE_BITMAP "${ARTWORK}\header.bmp"
!define MUI_ABORTWARNING
!define MUI_COMPONENTSPAGE_SMALLDESC

!define MUI_WELCOMEPAGE_TEXT "This installs ${PRODUCT} ${VERSION}, the one-knob mastering plug-in, as a VST3 (and a CLAP) for your host's master bus.$\r$\n$\r$\nClose your host before you go on, so that it loads the new version when it starts again."
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_LICENSE "${LICENCE}"
!insertmacro MULTIUSER_PAGE_INSTALLMODE
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_TITLE "${PRODUCT} is installed"
!define MUI_FINISHPAGE_TEXT "${PRODUCT} is in$\r$\n$Vst3Folder\${BUNDLE_NAME}$\r$\n$\r$\nYour VST3 host finds it there the next time it scans its plug-ins.$ClapWhere$MasterWhere$PathNote$\r$\n$\r$\nTo remove it, uninstall ${PRODUCT} from the list of programs."
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

!macro VST3_FOLDER_FOR_THIS_MODE
    ${If} $MultiUser.InstallMode == "AllUsers"
        StrCpy $Vst3Folder "$COMMONFILES64\VST3"
        StrCpy $ClapFolder "$COMMONFILES64\CLAP"
    ${Else}
        StrCpy $Vst3Folder "$LOCALAPPDATA\Programs\Common\VST3"
        StrCpy $ClapFolder "$LOCALAPPDATA\Programs\Common\CLAP"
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

!ifdef CLAP
Section "${PRODUCT} CLAP" SecClap
    SetOutPath "$ClapFolder"
    File "${CLAP}"
    StrCpy $ClapWhere "$\r$\n$\r$\nThe CLAP is in$\r$\n$ClapFolder\${CLAP_NAME}"
SectionEnd
!endif

Section "plenth-master, for files" SecMaster
    SetOutPath "$INSTDIR"
    File "${MASTER}"
    File "${LICENCE}"
    File "${NOTICES}"
    SetOutPath "$INSTDIR\licences"
    File "${LICENCES}\*.txt"
    StrCpy $MasterWhere "$\r$\n$\r$\nplenth-master is in $INSTDIR."
SectionEnd

; The PATH, unexpanded as the registry holds it, is read and written only whole. NSIS holds at
; most NSIS_MAX_STRLEN characters and reads a longer value as nothing: such a PATH is left as
; it is, and the user is told what to do by hand.
!define /math PATH_MOST ${NSIS_MAX_STRLEN} - 1
!macro PATH_FUNCTIONS un
    ; $R3: where this mode keeps its PATH, under SHCTX (HKLM for all users, HKCU for one)
    Function ${un}environmentKey
        ${If} $MultiUser.InstallMode == "AllUsers"
            StrCpy $R3 "${MACHINE_ENVIRONMENT}"
        ${Else}
            StrCpy $R3 "${USER_ENVIRONMENT}"
        ${EndIf}
    FunctionEnd

    ; $R1: the PATH; $R0: "read", "none" (there is no PATH yet) or "unreadable" (longer than
    ; NSIS can hold, or not text)
    Function ${un}readPath
        Call ${un}environmentKey
        StrCpy $R0 "read"
        ClearErrors
        ReadRegStr $R1 SHCTX $R3 "Path"
        ${If} ${Errors}
            ; no such value, or one too long to read: the names tell
            StrCpy $R0 "none"
            StrCpy $R4 0
            ${Do}
                ClearErrors
                EnumRegValue $R5 SHCTX $R3 $R4
                ${If} ${Errors}
                ${OrIf} $R5 == ""
                    ${ExitDo}
                ${EndIf}
                ${If} $R5 == "Path"
                    StrCpy $R0 "unreadable"
                    ${ExitDo}
                ${EndIf}
                IntOp $R4 $R4 + 1
            ${Loop}
            StrCpy $R1 ""
        ${Else}
            StrLen $R5 $R1
            ${If} $R5 >= ${PATH_MOST} ; it fills what NSIS holds: it may have been cut
                StrCpy $R0 "unreadable"
            ${EndIf}
        ${EndIf}
    FunctionEnd

    ; $R7: the PATH in $R1 without the entries that are this program's folder, every other
    ; entry as it was, in its place; $R8: how many were taken out
    Function ${un}withoutOwnEntry
        StrCpy $R7 ""
        StrCpy $R8 0
        StrCpy $R9 $R1
        StrCpy $R2 "first"
        ${Do}
            ; the next entry, up to a ; or the end
            StrCpy $R4 0
            ${Do}
                StrCpy $R5 $R9 1 $R4
                ${If} $R5 == ""
                ${OrIf} $R5 == ";"
                    ${ExitDo}
                ${EndIf}
                IntOp $R4 $R4 + 1
            ${Loop}
            StrCpy $R6 $R9 $R4
            ${If} $R6 == "$INSTDIR" ; NSIS compares whatever the case, as Windows does
            ${OrIf} $R6 == "$INSTDIR\"
                IntOp $R8 $R8 + 1
            ${ElseIf} $R2 == "first"
                StrCpy $R7 $R6
                StrCpy $R2 ""
            ${Else}
                StrCpy $R7 "$R7;$R6"
            ${EndIf}
            ${IfThen} $R5 == "" ${|} ${ExitDo} ${|}
            IntOp $R4 $R4 + 1
            StrCpy $R9 $R9 "" $R4
        ${Loop}
    FunctionEnd

    Function ${un}writePath
        WriteRegExpandStr SHCTX $R3 "Path" $R7
        SendMessage ${HWND_BROADCAST} ${WM_SETTINGCHANGE} 0 "STR:Environment" /TIMEOUT=5000
    FunctionEnd
!macroend
!insertmacro PATH_FUNCTIONS ""
!insertmacro PATH_FUNCTIONS "un."

Section /o "Add plenth-master to the PATH" SecPath
    Call readPath
    ${If} $R0 != "unreadable"
        Call withoutOwnEntry
        ${IfThen} $R8 > 0 ${|} Return ${|} ; already on it, from an earlier install
        ${If} $R1 == ""
            StrCpy $R7 "$INSTDIR"
        ${Else}
            StrCpy $R7 "$R1;$INSTDIR"
        ${EndIf}
        StrLen $R5 $R7
    ${EndIf}
    ${If} $R0 == "unreadable"
    ${OrIf} $R5 >= ${PATH_MOST}
        StrCpy $PathNote "$\r$\n$\r$\nYour PATH is longer than this installer can change safely, so it was left as it is. To run plenth-master from any folder, add $INSTDIR to it yourself: Settings, System, About, Advanced system settings, Environment Variables."
        DetailPrint "The PATH is too long to change safely here: add $INSTDIR to it yourself."
    ${Else}
        Call writePath
    ${EndIf}
SectionEnd

!insertmacro MUI_FUNCTION_DESCRIPTION_BEGIN
    !insertmacro MUI_DESCRIPTION_TEXT ${SecVst3} "The plug-in, for every VST3 host."
    !ifdef CLAP
        !insertmacro MUI_DESCRIPTION_TEXT ${SecClap} "The same plug-in for CLAP hosts (Bitwig, REAPER and others)."
    !endif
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
    Delete "$ClapFolder\${CLAP_NAME}"
    RMDir "$ClapFolder"
    ; only this program's entry leaves the PATH; the value itself stays, even empty
    Call un.readPath
    ${If} $R0 == "unreadable"
        DetailPrint "The PATH is too long to change safely here: take $INSTDIR out of it yourself."
    ${ElseIf} $R0 == "read"
        Call un.withoutOwnEntry
        ${IfThen} $R8 > 0 ${|} Call un.writePath ${|}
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
