// New files and folders on Windows that the current user alone may open: where a file's
// contents wait before they take its place, and the recovery folder.

#include "io/windows/SystemFileWindows.h"

#include <string>

#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

namespace Windows {

namespace {

// A security descriptor that lets the current user alone at the file: a new
// file holds all the contents it is given while it is written. Should the user's SID be out
// of reach, attributes() is null and the folder's defaults apply. A folder's
// entry is inherited by what it holds.
class OwnerOnly
{
public:
    explicit OwnerOnly(bool inherited = false)
    {
        HANDLE token;
        if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
            return;
        const Handle tokenHandle(token);
        DWORD size = 0;
        GetTokenInformation(token, TokenUser, nullptr, 0, &size);
        std::string user(size, '\0');
        LPWSTR sid = nullptr;
        if (!GetTokenInformation(token, TokenUser, user.data(), size, &size)
            || !ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER *>(user.data())->User.Sid, &sid))
            return;
        // Protected, so that the folder's inheritable entries are not added.
        const std::wstring sddl = std::wstring(inherited ? L"D:P(A;OICI;FA;;;" : L"D:P(A;;FA;;;") + sid + L")";
        LocalFree(sid);
        ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &descriptor, nullptr);
        security.lpSecurityDescriptor = descriptor;
    }
    ~OwnerOnly() { LocalFree(descriptor); }
    Q_DISABLE_COPY_MOVE(OwnerOnly)

    SECURITY_ATTRIBUTES *attributes() { return descriptor ? &security : nullptr; }
    PACL acl() const
    {
        BOOL present = FALSE, defaulted = FALSE;
        PACL list = nullptr;
        return descriptor && GetSecurityDescriptorDacl(descriptor, &present, &list, &defaulted) && present ? list
                                                                                                             : nullptr;
    }

private:
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    SECURITY_ATTRIBUTES security { sizeof security, nullptr, FALSE };
};

} // namespace

HANDLE createOwnersFile(const std::wstring &path, DWORD attributes, DWORD access, DWORD share)
{
    OwnerOnly ownerOnly;
    return CreateFileW(path.c_str(), access, share, ownerOnly.attributes(), CREATE_NEW, attributes, nullptr);
}

bool createOwnersFolder(const std::wstring &path)
{
    OwnerOnly ownerOnly(true);
    return CreateDirectoryW(path.c_str(), ownerOnly.attributes());
}

FileError makeOwnersOnly(const std::wstring &path)
{
    const OwnerOnly ownerOnly(true);
    if (!ownerOnly.acl())
        return {};
    const DWORD result = SetNamedSecurityInfoW(const_cast<wchar_t *>(path.c_str()), SE_FILE_OBJECT,
                                               DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                                               nullptr, nullptr, ownerOnly.acl(), nullptr);
    // A volume without ACLs (FAT) has no one to keep out.
    return result == ERROR_SUCCESS || result == ERROR_NOT_SUPPORTED ? FileError() : windowsError(result);
}

} // namespace Windows
