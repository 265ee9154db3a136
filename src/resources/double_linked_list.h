#pragma once

#include <unordered_map>

#include "resources/class_object_pool.h"

namespace cubefill {

// One link of a DoubleLinkedList; `t` points at the listed element, which the list does not own.
template <typename T>
class DoubleLinkedListNode {
  public:
    DoubleLinkedListNode* prev = nullptr;
    DoubleLinkedListNode* next = nullptr;
    T* t = nullptr;
};

// A doubly linked list of element pointers whose links come from a pool of 500, so that
// moving elements around (the cache's release order) does not allocate.
template <typename T>
class DoubleLinkedList {
  public:
    using Node = DoubleLinkedListNode<T>;

    DoubleLinkedList() = default;
    DoubleLinkedList(const DoubleLinkedList&) = delete;
    DoubleLinkedList& operator=(const DoubleLinkedList&) = delete;
    // The links still in the list belong to the link pool, which frees them with the list.

    Node* AddToHeader(T* t) {
        Node* node = m_DoubleLinkNodePool.Spawn(true);
        node->prev = nullptr;
        node->next = nullptr;
        node->t = t;
        return AddToHeader(node);
    }

    Node* AddToHeader(Node* node) {
        if (!node) return nullptr;
        node->prev = nullptr;
        if (!Head) {
            Head = Tail = node;
        } else {
            node->next = Head;
            Head->prev = node;
            Head = node;
        }
        ++m_Count;
        return Head;
    }

    Node* AddToTail(T* t) {
        Node* node = m_DoubleLinkNodePool.Spawn(true);
        node->prev = nullptr;
        node->next = nullptr;
        node->t = t;
        return AddToTail(node);
    }

    Node* AddToTail(Node* node) {
        if (!node) return nullptr;
        node->next = nullptr;
        if (!Tail) {
            Head = Tail = node;
        } else {
            node->prev = Tail;
            Tail->next = node;
            Tail = node;
        }
        ++m_Count;
        return Tail;
    }

    // Unlinks the node and gives it back to the link pool.
    void RemoveNode(Node* node) {
        if (!node) return;
        if (node == Head) Head = node->next;
        if (node == Tail) Tail = node->prev;
        if (node->prev) node->prev->next = node->next;
        if (node->next) node->next->prev = node->prev;
        node->prev = node->next = nullptr;
        node->t = nullptr;
        m_DoubleLinkNodePool.Recycle(node);
        --m_Count;
    }

    void MoveToHead(Node* node) {
        if (!node || node == Head) return;
        if (!node->prev && !node->next) return;
        if (node == Tail) Tail = node->prev;
        if (node->prev) node->prev->next = node->next;
        if (node->next) node->next->prev = node->prev;
        node->prev = nullptr;
        node->next = Head;
        Head->prev = node;
        Head = node;
    }

    int Count() const { return m_Count; }

    Node* Head = nullptr;
    Node* Tail = nullptr;

  private:
    ClassObjectPool<Node> m_DoubleLinkNodePool{500};
    int m_Count = 0;
};

// A linked list with a map from element to link: each element listed at most once, found, moved to the
// head or removed in constant time. Head = most recently inserted or refreshed.
template <typename T>
class CMapList {
  public:
    CMapList() = default;
    CMapList(const CMapList&) = delete;
    CMapList& operator=(const CMapList&) = delete;
    ~CMapList() { Clear(); }

    void InsertToHead(T* t) {
        auto it = m_FindMap.find(t);
        if (it != m_FindMap.end()) {
            m_DLink.MoveToHead(it->second);
            return;
        }
        m_FindMap.emplace(t, m_DLink.AddToHeader(t));
    }

    // Removes the element at the tail, if any.
    void Pop() {
        if (m_DLink.Tail) Remove(m_DLink.Tail->t);
    }

    void Remove(T* t) {
        auto it = m_FindMap.find(t);
        if (it == m_FindMap.end()) return;
        m_DLink.RemoveNode(it->second);
        m_FindMap.erase(it);
    }

    // The element at the tail (the one inserted or refreshed longest ago), or null.
    T* Back() const { return m_DLink.Tail ? m_DLink.Tail->t : nullptr; }
    T* Front() const { return m_DLink.Head ? m_DLink.Head->t : nullptr; }

    int Size() const { return static_cast<int>(m_FindMap.size()); }
    bool Find(T* t) const { return m_FindMap.count(t) != 0; }

    bool Reflesh(T* t) {
        auto it = m_FindMap.find(t);
        if (it == m_FindMap.end()) return false;
        m_DLink.MoveToHead(it->second);
        return true;
    }

    void Clear() {
        while (m_DLink.Tail) Remove(m_DLink.Tail->t);
    }

    const DoubleLinkedList<T>& List() const { return m_DLink; }

  private:
    DoubleLinkedList<T> m_DLink;
    std::unordered_map<T*, DoubleLinkedListNode<T>*> m_FindMap;
};

}  // namespace cubefill
