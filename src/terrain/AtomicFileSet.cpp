/*
 * Collects finished temporaries on one thread and renames them onto their targets as a group.
 * Constructing a set makes it the thread's current one until its destructor runs. adopt fills the
 * member list; commit backs up the targets, renames in list order and, on a failure, puts back
 * those already replaced. An emptied path in a member means no file is left there to remove.
 */
#include "terrain/AtomicFileSet.h"

#include "terrain/ExportError.h"
#include "terrain/TemporaryFiles.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <unistd.h>

namespace {
thread_local AtomicFileSet* tCurrentSet = nullptr;
} // namespace

// Sets nest like scopes: each puts back the one it found, so they must be destroyed in reverse
// order of construction, on the thread that made them.
AtomicFileSet::AtomicFileSet() : enclosing_(tCurrentSet) {
    tCurrentSet = this;
}

AtomicFileSet::~AtomicFileSet() {
    tCurrentSet = enclosing_;
    removeFiles(&Member::temporary);
    removeFiles(&Member::backup);
}

AtomicFileSet* AtomicFileSet::current() {
    return tCurrentSet;
}

void AtomicFileSet::adopt(std::string temporary, std::string target) {
    for (Member& member : members_) {
        if (member.target == target) {
            ::unlink(member.temporary.c_str());
            ForgetTemporary(member.temporary);
            member.temporary = std::move(temporary);
            return;
        }
    }
    members_.push_back({std::move(temporary), std::move(target), {}});
}

std::string AtomicFileSet::pendingFor(const std::string& target) const {
    for (const Member& member : members_) {
        if (member.target == target) {
            return member.temporary;
        }
    }
    return {};
}

void AtomicFileSet::commit() {
    keepOldTargets();
    for (size_t i = 0; i < members_.size(); i++) {
        if (std::rename(members_[i].temporary.c_str(), members_[i].target.c_str()) != 0) {
            // The reason is copied first because the calls made by restoreOldTargets can overwrite
            // errno.
            const std::string reason = std::strerror(errno);
            restoreOldTargets(i);
            throw ExportError("Can't write " + members_[i].target + ": " + reason);
        }
        ForgetTemporary(members_[i].temporary);
        // The old name is gone after the rename; emptied, it is passed over when the destructor
        // removes leftover temporaries.
        members_[i].temporary.clear();
    }
    removeFiles(&Member::backup);
    members_.clear();
}

// Each existing target gets a second name beside it, so that it can be put back if a later rename
// fails. Where no hard link can be made the target is replaced without that safety.
void AtomicFileSet::keepOldTargets() {
    for (Member& member : members_) {
        const std::string folder = std::filesystem::path(member.target).parent_path().string();
        const std::string backup = TemporaryFileName(folder);
        member.targetExisted = ::access(member.target.c_str(), F_OK) == 0;
        if (member.targetExisted && ::link(member.target.c_str(), backup.c_str()) == 0) {
            RememberTemporary(backup);
            member.backup = backup;
        }
    }
}

// replaced counts the members renamed before the failure: when member 2 fails, 0 and 1 are
// restored, and target 2 is still as it was. A target that did not exist before is deleted
// instead.
void AtomicFileSet::restoreOldTargets(size_t replaced) {
    for (size_t i = 0; i < replaced; i++) {
        Member& member = members_[i];
        if (!member.targetExisted) {
            ::unlink(member.target.c_str());
        } else if (!member.backup.empty() && std::rename(member.backup.c_str(), member.target.c_str()) == 0) {
            ForgetTemporary(member.backup);
            member.backup.clear();
        }
    }
}

void AtomicFileSet::removeFiles(std::string Member::*file) {
    for (Member& member : members_) {
        std::string& path = member.*file;
        if (!path.empty()) {
            ::unlink(path.c_str());
            ForgetTemporary(path);
            path.clear();
        }
    }
}
